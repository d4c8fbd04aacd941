#pragma once
// TFCopy: the small window that counts the meters and the results (with profile
// slices) while a copy into the archive runs, and lets the user stop it after the
// meter being copied (every meter is stored whole). It blocks nothing itself: the main
// window is disabled meanwhile, and since Qt disables every child window of a disabled
// widget, this window takes no Qt parent. It goes when the anchor widget goes.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "store/Transfers.h"

class QLabel;
class QPushButton;

class TFCopy : public QWidget {
    Q_OBJECT
public:
    explicit TFCopy(QWidget *anchor = nullptr);

    // Counters back to 0, texts in the language in force, centred, shown.
    void start();
    // Shows the counts, repainting at most every 50 ms (the copy runs meanwhile).
    void setCounts(const CopyCounts &counts);
    // Shows the final counts and closes.
    void finish();
    bool running() const { return running_; }
    bool stopRequested() const { return stopRequested_; }
    // What a copy that was stopped (or ended by an error) filed and left out, in the
    // language in force.
    QString endText(bool failed, int filed, int notFiled) const;
    // What the copy filed and what it found already in the archive, in the language in force.
    QString summaryText(const CopyCounts &counts) const;
    const CopyCounts &counts() const { return counts_; }

    QLabel *LabelCaption;  // "Скопированно"
    QLabel *LabelMeters;   // "Счетчиков"
    QLabel *LabelResults;  // "Результатов"
    QLabel *LMeters;       // meter counter
    QLabel *LResults;      // results counter
    // Results, profile days and slices: filed by this copy, and found already in the archive.
    QLabel *LabelNew;    // "Новые"
    QLabel *LabelKnown;  // "Уже в архиве"
    QLabel *LabelResultRows, *LabelDayRows, *LabelSliceRows;
    QLabel *LNewResults, *LNewDays, *LNewSlices;
    QLabel *LKnownResults, *LKnownDays, *LKnownSlices;
    QPushButton *BStop;  // "Прервать": stop after the current meter

signals:
    void countersShown();  // after each repaint of the counters

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applyTexts();
    void showCounts();
    void centreOnScreen();

    QPointer<QWidget> anchor_;
    CopyCounts counts_;
    QElapsedTimer sinceShown_;
    bool running_ = false;
    bool stopRequested_ = false;
};
