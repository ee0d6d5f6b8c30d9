/*
 * Gets a store file open, or ends the program after telling the user why it could not. ENSUREOPEN
 * tries the file once, creates a missing file or rebuilds invalid keys, and then opens it again.
 * Each failure goes through SHOWWARNING, which takes its wording from warningText and either
 * returns the button pressed or ends the program. The wording comes from the store's last error,
 * so a warning has to be raised directly after the call that failed, before other store work.
 */
#include "store/ensure_open.h"

#include "platform/core/runtime.h"
#include "store/fixed_text.h"
#include "store/store_error.h"
#include "store/text_codec.h"

#include <cstdlib>
#include <string>

namespace schemix {

namespace {

namespace Button = runtime::Button;
using runtime::Icon;

// Counted in bytes of the whole error text, code included, before displayText converts it. "File
// Not Found (2)" takes 18, so only long texts are cut.
constexpr std::size_t kErrorTextLength = 150;

// "File Not Found (2)"; for a file-system error the driver's own text and code instead.
std::string errorTextOf(const store::StoreError &error)
{
    std::string text;
    if (error.code == store::ErrorCode::FileSystemError)
        text = std::string(clipped(error.driverText)) + " ("
               + std::string(clipped(std::to_string(error.driverCode))) + ")";
    else
        text = std::string(clipped(store::errorText(error.code))) + " (" + std::to_string(error.code) + ")";
    // The cut falls at the end, where the code stands: a driver text of 148 bytes with code 5
    // makes 152, and the last two, "5)", are dropped.
    if (text.size() > kErrorTextLength)
        text.resize(kErrorTextLength);
    return displayText(clipped(text));
}

int show(std::string caption, Icon icon, std::string text, int buttons, int defaultButton)
{
    runtime::MessageBox box;
    box.caption = std::move(caption);
    box.icon = icon;
    box.text = std::move(text);
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    return runtime::prompts().message(box);
}

// Being [[noreturn]] lets the cases of SHOWWARNING end in this call without a break; the abort
// keeps that promise even if haltProgram returns.
[[noreturn]] void endProgram(const std::string &exitMessage)
{
    runtime::prompts().haltProgram(exitMessage);
    std::abort();  // a prompts implementation that came back: never go on with the file unopened
}

}  // namespace

std::string warningText(Warning warning, std::string_view name)
{
    const std::string errorText = errorTextOf(store::lastError());
    const std::string shownName = displayText(clipped(name));
    const std::string endText = ".  Press OK to end this application.";
    switch (warning) {
    case Warning::BadDeclaration: return "Error: (" + errorText + ") accessing " + shownName + endText;
    case Warning::BadKeys: return shownName + " key file is invalid.  Do you want to rebuild the key?";
    case Warning::RebuildFailed: return "Error: (" + errorText + ") repairing key for " + shownName + endText;
    case Warning::CreateFailed: return "Error: (" + errorText + ") creating " + shownName + endText;
    case Warning::CreatedNotOpened:
        return "Error: (" + errorText + ") opening created file:" + shownName + endText;
    case Warning::NotOpened:
        return "File (" + shownName + ") could not be opened.  Error: " + errorText + ".";
    }
    // Reached only by a number outside the enumeration, which yields an empty text.
    return {};
}

int SHOWWARNING(Warning warning, std::string_view name, std::string_view, std::string_view, std::string_view)
{
    // Built before the box appears, so the message keeps the error as it stood when the warning
    // was raised.
    const std::string text = warningText(warning, name);
    switch (warning) {
    case Warning::BadDeclaration:
        show("Invalid File", Icon::Information, text, Button::Ok, Button::Ok);
        endProgram("Invalid File!");
    case Warning::BadKeys: {
        // Buttons combine as bits: Yes 2 and No 4 ask for 6. An answer other than Yes counts as a
        // refusal and ends the program.
        const int pressed = show("Invalid Key", Icon::Exclamation, text, Button::Yes | Button::No, Button::Yes);
        if (pressed != Button::Yes)
            endProgram("Invalid Key!");
        return Button::Yes;
    }
    case Warning::RebuildFailed:
        show("Key Rebuild Error", Icon::Information, text, Button::Ok, Button::Ok);
        endProgram("Error Rebuilding Key!");
    case Warning::CreateFailed:
        show("File Creation Error", Icon::Information, text, Button::Ok, Button::Ok);
        endProgram("File Creation Error!");
    case Warning::CreatedNotOpened:
        show("File Creation Error", Icon::Information, text, Button::Ok, Button::Ok);
        endProgram("File Creation Error!");
    case Warning::NotOpened:
        return show("File Access Error", Icon::Information, text, Button::Ok, Button::Ok);
    }
    return 0;
}

void ENSUREOPEN(store::StoreFile &file, bool shared, int accessMode)
{
    using namespace store::ErrorCode;
    // A shared opening overrides the caller's accessMode, and every retry below uses this same
    // mode.
    const int mode = shared ? store::AccessMode::SharedReadWrite : accessMode;
    const std::string name = file.displayName();
    int rc = file.open(mode);
    switch (rc) {
    case NoError:
    // A file that is already open counts as success and is left as it is; the mode asked for now
    // is not compared with the one it has.
    case AlreadyOpen: return;
    case NotFound:
        if (file.create() != NoError)
            SHOWWARNING(Warning::CreateFailed, name);  // ends the program
        // Creating does not count as opening, so the file is opened again. Only NoError passes
        // here: unlike at the first try, AlreadyOpen would lead to the warning, so create must
        // leave the file closed.
        if (file.open(mode) == NoError)
            return;
        SHOWWARNING(Warning::CreatedNotOpened, name);  // ends the program
        return;
    case BadKeys:
        SHOWWARNING(Warning::BadKeys, name);  // ends the program unless the user agrees to the rebuild
        if (file.build() != NoError)
            SHOWWARNING(Warning::RebuildFailed, name);  // ends the program
        // Replaces the BadKeys result, so the test after the switch judges the opening that
        // followed the rebuild.
        rc = file.open(mode);
        break;
    case BadDeclaration:
        SHOWWARNING(Warning::BadDeclaration, name);  // ends the program
        return;
    default: break;
    }
    if (rc == NoError)
        return;
    // Comes back after OK, unlike the other failure warnings, so the program has to be ended here.
    SHOWWARNING(Warning::NotOpened, name);
    endProgram("Disk Error");
}

}  // namespace schemix
