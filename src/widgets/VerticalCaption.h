#pragma once
// The side strips' caption: a word written bottom to top.
#include <QWidget>

class VerticalCaption : public QWidget {
    Q_OBJECT
public:
    VerticalCaption(const QString &text, QWidget *parent);
    QString text() const { return text_; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
};
