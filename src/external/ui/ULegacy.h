#pragma once
// The windows of archives of the previous version (Access EnergyDB.mdb): the question
// at start, the progress window with Cancel while a file is converted or merged, and
// the closing summary. The work itself is in external/LegacyArchive.h and LegacyMerge.h.
#include "external/LegacyArchive.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class TDM;

// TFLegacyProgress: what is being read and how far, with Cancel. It blocks the other
// windows while it is shown and lets them repaint between rows.
class TFLegacyProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFLegacyProgress(const QString &caption, QWidget *parent = nullptr);

    // Shows the progress (repainting at most every 50 ms); false once Cancel was pressed.
    bool update(const LegacyProgress &progress);
    bool cancelled() const { return cancelled_; }

    QLabel *LTable;
    QProgressBar *Bar;
    QPushButton *BCancel;

signals:
    void shown(const LegacyProgress &progress);  // after each repaint, for tests

protected:
    void closeEvent(class QCloseEvent *event) override;

private:
    QElapsedTimer sinceShown_;
    bool cancelled_ = false;
};

// At start, before the store is opened: when `databasePath` is an Access archive of the
// previous version, asks whether to convert it and does so. True: go on opening the
// store (this program's file, none at all, or the converted archive). False: the
// program ends; the user was told why, and the file is as it was.
bool offerLegacyConversion(const QString &databasePath);

// The command "Добавить архив прежней версии…": asks for a file, merges it into the
// open archive, says what was added. True when anything was added.
bool mergeLegacyArchiveFile(TDM &dm, QWidget *parent);
