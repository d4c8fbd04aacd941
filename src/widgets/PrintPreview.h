#pragma once
// PrintPreview: a document shown page by page before it is printed, with page
// navigation, zoom, print and save as PDF. Only the page in view is painted, so a
// document of thousands of pages opens at once.
//
//   PageSource source;
//   source.layout = [&](QPrinter &printer) { return layOut(printer); };    // -> page count
//   source.paintPage = [&](QPainter &painter, int page) { paint(painter, page); };
//   QPrinter printer(QPrinter::HighResolution);     // the same printer previews and prints
//   PrintPreview preview(printer, source, mainWindow);
//   preview.exec();                                 // modal
//
// paintPage's painter works in the printer's device pixels, (0,0) at the top left of
// the printable area (inside the margins), and resolves font point sizes at the
// printer's resolution, whether it paints the screen, paper or a PDF: a page looks the
// same everywhere. layout() runs again whenever the output changes (a printer chosen,
// a PDF), before any page of it is painted. Pages count from 0.
//
// Printing (here and through printDocument()) asks before more than 200 pages, shows
// its progress with a way to cancel, and reports a failure in a message.
#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;
class QPainter;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QComboBox;

struct PageSource {
    std::function<int(QPrinter &printer)> layout;
    std::function<void(QPainter &painter, int page)> paintPage;
};

enum class PrintOutcome { Printed, Cancelled, Failed };

// Prints the pages of `source` on `printer` as it is set up: all, or the range chosen
// in the print dialog.
PrintOutcome printDocument(QPrinter &printer, const PageSource &source, QWidget *parent);

// Where a print goes: the default printer as it is, or the print dialog when there is
// none. False when the user cancelled the dialog.
bool choosePrinter(QPrinter &printer, QWidget *parent);
// Puts another print dialog in place of the platform's (tests); an empty one restores it.
void setPrintDialog(std::function<bool(QPrinter &printer)> dialog);

class PrintPreview : public QDialog {
    Q_OBJECT
public:
    PrintPreview(QPrinter &printer, PageSource source, QWidget *parent = nullptr);
    ~PrintPreview() override;

    int pageCount() const { return pages_; }
    int currentPage() const { return page_; }
    void showPage(int page);               // clamped to the document
    double zoom() const { return zoom_; }  // 1.0: actual size on the screen
    void setZoom(double factor);
    void fitWidth();                             // the zoom follows the window's width
    QImage pageImage() const { return image_; }  // the page as shown

    // The buttons' work: print through choosePrinter(); save as PDF (asks for the file).
    PrintOutcome print();
    PrintOutcome saveAsPdf();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolBar(class QVBoxLayout *layout);
    void relayout();
    void render();
    void updateControls();
    double scaleToScreen() const;
    double fitWidthZoom() const;

    QPrinter &printer_;
    PageSource source_;
    int pages_ = 0;
    int page_ = 0;
    double zoom_ = 1.0;
    bool fitWidth_ = true;
    QImage image_;
    QScrollArea *scroll_ = nullptr;
    QLabel *view_ = nullptr;
    QSpinBox *pageBox_ = nullptr;
    QLabel *pageTotal_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
};
