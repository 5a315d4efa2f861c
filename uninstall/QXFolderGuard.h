#pragma once

#include <string>

class QXFolderChain;

// Decides whether a folder may be removed as a product installation at all. `-path` is
// outside input and this program runs elevated, so removing a drive, the Windows folder or
// the user's own folders because a command line named them would be a disaster that no
// later step can undo.
//
// The decision is made on what the folder is, not on how it is spelled: the folder is
// opened and compared by identity (volume serial number and file index) with the protected
// folders and with every folder above them, so prefixes ("\\?\", "\\?\UNC\"), forward
// slashes, short names, "..", trailing dots and blanks, shares and substituted drives all
// come to the same answer.
class QXFolderGuard {
public:
    enum class Verdict {
        Allowed,
        DevicePath,      // a device or object-manager path ("\\.\", "\\?\GLOBALROOT", ...)
        CannotOpen,      // missing, or not to be opened: nothing is removed that is not known
        NotAFolder,
        Link,            // the folder itself is a link or another reparse point
        Root,            // a drive or share root
        ProtectedFolder, // a protected folder, or a folder that contains one
        InsideWindows,   // the Windows folder or a folder anywhere below it
    };

    // Where the protected folders come from. Every check of the program uses them all; the
    // guard's own list alone is there so that its coverage can be seen on its own (the
    // known-folder manager of a given system lists most of those folders too, and would hide
    // a folder missing from the list).
    enum class Sources { All, OwnList };

    // Checks `folder` and leaves it held in `chain` (with every folder above it), so that the
    // caller removes the very folder that was checked: while the chain is held the folder can
    // be neither renamed nor replaced. `chain` is released when the folder is refused.
    static Verdict check(const std::wstring& folder, QXFolderChain* chain, Sources sources = Sources::All);
    // Starts working the protected folders out on a thread of its own, so that a check made
    // within the next seconds finds them ready (finding them costs a good part of a second
    // under Wine). A check without it, or later, works them out itself.
    static void prepare();
    static bool isRefused(const std::wstring& folder);
    // The reason of a refusal, for the log line ("it is a link", ...).
    static const wchar_t* describe(Verdict verdict);
};
