/*
 * Keeps the process-wide Prompts pointer and falls back to a stderr implementation until one is
 * installed. showMessage and askYesNo build a PromptMessage and send it through prompts().
 */
#include "common/Prompts.h"

#include <cstdio>

namespace {

// Used when nothing was installed (a command-line tool, a forgotten test set-up):
// says what would have been shown and answers as a cautious user would.
class StderrPrompts final : public Prompts {
public:
    PromptButton ask(const PromptMessage &m) override
    {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(m.caption), qUtf8Printable(m.text));
        // No wins over Cancel, and both win over a positive answer, whatever default the message
        // names; Ok only when neither is offered.
        if (m.buttons & PromptButton::No)
            return PromptButton::No;
        if (m.buttons & PromptButton::Cancel)
            return PromptButton::Cancel;
        return PromptButton::Ok;
    }
    // File and colour requests are answered as if the user cancelled.
    std::optional<FileDialogAnswer> openFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<FileDialogAnswer> saveFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<unsigned> chooseColor(unsigned) override { return std::nullopt; }
};

StderrPrompts fallback;
Prompts *current = nullptr;

}  // namespace

Prompts &prompts()
{
    return current ? *current : fallback;
}

void installPrompts(Prompts *instance)
{
    // Installing nullptr brings back the stderr fallback.
    current = instance;
}

void showMessage(const QString &text, const QString &caption, PromptIcon icon)
{
    prompts().ask({caption, text, icon, PromptButton::Ok, PromptButton::Ok});
}

bool askYesNo(const QString &text, const QString &caption, PromptIcon icon)
{
    // True only for Yes; No, or a box closed without an answer, gives false.
    return prompts().ask({caption, text, icon, PromptButton::Yes | PromptButton::No, PromptButton::Yes})
           == PromptButton::Yes;
}
