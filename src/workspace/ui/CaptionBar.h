#pragma once
// The bold caption bars over the main window's grids.
class QLabel;
class QString;
class QWidget;

// A caption bar over a grid: the text at the left and an optional label at the right;
// `tail`, when given, is a bold label right after the text.
QWidget *captionBar(const QString &text, QWidget *parent, QLabel **right = nullptr, QLabel **tail = nullptr);
// The caption over the body, with no margins.
QWidget *withCaption(QWidget *caption, QWidget *body, QWidget *parent);
