#pragma once
// Qt's own texts (the buttons of message boxes, the file, print and preview dialogs) in the
// interface's language: Russian from Qt's translations, English as Qt has them.

// Installs the translation for the chosen language; false when Russian is chosen and
// Qt's Russian translation is not installed (the dialogs then stay in English).
bool installQtTexts();
