/*
 * Opens and saves drawing files, putting conflicts with other copies or programs to the user
 * through Prompter and noting refusals and failures in Reporter. A lock is taken before the file
 * is opened or written under a new name, stays in a local pointer while things can still fail, and
 * passes to the document only on success. The read-only state set on opening is what later makes a
 * plain save refuse. A null or false result means the user declined, the save was refused or the
 * write failed.
 */
#include "cad/drawing_files.h"

#include <functional>
#include <optional>
#include <string_view>

#include "cad/drawing_lock.h"

namespace talvo::cad {

namespace fs = std::filesystem;

namespace {

std::string LeafOf(const fs::path& path) { return path.filename().string(); }

// The write itself; its failure in a box and in the log.
bool Write(std::string_view caption, const std::string& name, Prompter& ask, Reporter& log,
           const std::function<void()>& write) {
    // Failures derived from std::exception end here as false. The message is true only as long as
    // the write passed in leaves the target untouched when it throws.
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        const std::string why = e.what();
        ask.Message("The drawing " + name + " could not be written: " + why +
                    "\nThe file on disk stays as it was.");
        log.LogMessage(std::string(caption) + ": " + name + " not written: " + why +
                       "; the file on disk stays as it was");
        return false;
    }
}

}  // namespace

CadDoc* OpenDrawingFile(CadApp& app, const fs::path& path, Prompter& ask, Reporter& log, bool lock) {
    // A drawing already open is just brought forward: no second lock is taken and its read-only
    // state stays as it was.
    if (CadDoc* open = app.Find(path)) {
        app.Activate(*open);
        return open;
    }
    std::unique_ptr<DrawingLock> held;
    bool readOnly = false;
    if (lock) {
        std::error_code ec;
        // With an error code, a path that cannot be made absolute does not throw; it is used as
        // given.
        const fs::path full = fs::absolute(path, ec);
        std::optional<LockHolder> holder;
        held = DrawingLock::Take(ec ? path : full, &holder);
        // The holder alone decides whether to ask; `held` is not tested.
        if (holder) {
            const std::string name = LeafOf(path);
            const Answer a = ask.Message(
                name + " is open in another copy of TALVO (" + holder->Describe() +
                    ").\n\nOpen it read-only?\nYes: read-only; Save writes only under another name.\n"
                    "No: open it to edit anyway; a save asks before it writes over the other copy's.\n"
                    "Cancel: do not open it.",
                Buttons::YesNoCancel, Answer::Yes);
            if (a == Answer::Cancel) {
                log.LogMessage("Open: " + name + " is open in another copy (" + holder->Describe() + "): not opened");
                return nullptr;
            }
            // Cancel has already returned, so this leaves Yes as read-only and No as editable.
            readOnly = a == Answer::Yes;
            log.LogMessage("Open: " + name + " is open in another copy (" + holder->Describe() + "): opened " +
                           (readOnly ? "read-only" : "to edit anyway"));
        }
    }
    CadDoc& doc = app.Open(path);   // throws DxfError; the lock taken goes then
    doc.SetReadOnly(readOnly);
    doc.HoldLock(std::move(held));
    return &doc;
}

bool SaveDrawingFile(CadDoc& doc, Prompter& ask, Reporter& log) {
    const std::string name = doc.Name();
    // Tested first, so a read-only drawing is refused without the question about overwriting.
    if (doc.ReadOnly()) {
        ask.Message(name + " is open read-only: another copy of TALVO holds it. Save it under another name "
                           "(Save As).");
        log.LogMessage("Save: " + name + " is open read-only: not saved, the file on disk is left as it is");
        return false;
    }
    if (doc.ChangedOnDisk()) {
        const Answer a = ask.Message(name + " has changed on disk since it was opened or last saved here: another "
                                            "program or another copy of TALVO wrote it.\n\nWrite this drawing over "
                                            "it? What was written there would be lost.",
                                     Buttons::YesNo, Answer::No);
        // Anything but a clear Yes keeps the file on disk.
        if (a != Answer::Yes) {
            log.LogMessage("Save: " + name + " changed on disk since it was opened or last saved here: not saved, "
                           "the file on disk is left as it is (Save As keeps this drawing under another name)");
            return false;
        }
        log.LogMessage("Save: " + name + " changed on disk since it was opened or last saved here: written over "
                       "it as asked");
    }
    return Write("Save", name, ask, log, [&] { doc.Save(); });
}

bool SaveDrawingFileAs(CadDoc& doc, const fs::path& path, Prompter& ask, Reporter& log, bool lock) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    const fs::path target = ec ? path : full;
    // Saving under the drawing's own path becomes a plain save, which brings the changed-on-disk
    // check and skips taking a lock on the same file again. An unnamed or read-only drawing does
    // not take this way.
    if (!doc.FullName().empty() && !doc.ReadOnly()) {
        std::error_code ec1, ec2;
        const fs::path wanted = fs::weakly_canonical(target, ec1);
        // Canonical forms make "a/../b.dxf" and "b.dxf" equal, even if the target does not exist
        // yet. ec2 is read after the call that sets it; an error on either side counts as a
        // different file.
        if (!ec1 && wanted == fs::weakly_canonical(doc.FullName(), ec2) && !ec2) return SaveDrawingFile(doc, ask, log);
    }
    const std::string name = LeafOf(path);
    std::unique_ptr<DrawingLock> held;
    if (lock) {
        std::optional<LockHolder> holder;
        held = DrawingLock::Take(target, &holder);
        // The question comes up only if someone holds the target; a Yes goes on to write despite
        // the other copy.
        if (holder &&
            ask.Message(name + " is open in another copy of TALVO (" + holder->Describe() +
                            ").\n\nWrite this drawing over it?",
                        Buttons::YesNo, Answer::No) != Answer::Yes) {
            log.LogMessage("Save As: " + name + " is open in another copy (" + holder->Describe() +
                           "): not saved, the file on disk is left as it is");
            return false;
        }
    }
    // On failure the new lock is released with `held`, and HoldLock is not reached, so the
    // document is not given a lock for a file it never wrote.
    if (!Write("Save As", name, ask, log, [&] { doc.SaveAs(path); })) return false;
    doc.HoldLock(std::move(held));
    return true;
}

}  // namespace talvo::cad
