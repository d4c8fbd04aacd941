#pragma once
// The language switch, help and about: the language dialog (F4) with the restart, the
// English texts of the main window, help (F1), the about window and the field-layout
// strip of the external-data page. It re-texts the whole window, so it sees all of it.
#include <QList>
#include <QObject>

class ActionRegistry;
class LangSection;
class QLabel;
class QWidget;
class TDM;
class TFAbout;
class TFMain;
class TFSelLang;
class THelpWindow;

class LanguageController : public QObject {
    Q_OBJECT
public:
    LanguageController(TDM &dm, ActionRegistry &actions, TFMain &window, QObject *parent = nullptr);

    // The strip that shows the field layout external rows must have (the window's
    // layout places it; its texts follow the language).
    static QWidget *buildFieldLayoutStrip(QWidget *parent);

    // The language chosen in the settings ("Russian" written when none is).
    void readLanguage();
    // The English interface at once: the main window's texts (sections FMain and DM),
    // the English help, the switchable messages and the report aliases.
    void switchToEnglish();
    // The help window at a page of the interface's help (its contents when empty).
    void showHelp(const QString &page = QString());
    QString helpFile() const { return helpFile_; }
    // The language dialog asked for a restart; the program starts anew once stopped.
    bool restartWanted() const { return restartWanted_; }
    TFSelLang *languageDialog() const { return fSelLang_; }
    TFAbout *aboutWindow() const { return fAbout_; }
    THelpWindow *helpWindow() const { return helpWindow_; }

private:
    void applyMainSection();
    void applyMenuTexts(LangSection &sec);
    void applyBufferTexts(LangSection &sec);
    void applyArchiveTexts(LangSection &sec);
    void applyDetailTexts(LangSection &sec);
    void applyStripTexts(LangSection &sec);
    void applyBuiltInEnglish();
    void requestRestart();

    ActionRegistry &actions_;
    TFMain &window_;
    TFSelLang *fSelLang_ = nullptr;
    TFAbout *fAbout_ = nullptr;
    THelpWindow *helpWindow_ = nullptr;
    QString helpFile_;
    bool restartWanted_ = false;
};
