#pragma once
// A rename changes several files: the item's folder, its own record and the membership
// lists of the projects that name it. The journal is a small record in the library root,
// written before the folder moves and removed after the last record was rewritten, so a run
// cut short (a kill, a crash, a power cut) is finished by the next command instead of
// leaving projects that name an item no longer there. One lock, the library root's, is held
// by a rename from its journal to the journal's removal, and by whoever finishes one.
#include <string>
#include <string_view>
#include <vector>

#include "common/folder_lock.h"
#include "common/result.h"

namespace fig {

// Not the temporary prefix of common/files.h: a journal must outlive the sweep of stale
// temporary files, however long the library stays unopened after the crash.
inline constexpr std::string_view rename_journal_prefix = ".figurarium.rename-";

struct RenameIntent {
    std::string item_type;               // personen, orte or projekte
    std::string from;                    // the item folder's name before
    std::string to;                      // its name after, which its record takes too
    std::vector<std::string> replacing;  // the member names projects list it under now
};

// The library root's lock, which orders renames and the finishing of interrupted ones.
Result<FolderLock> lock_renames(const std::string& root);

// Writes the journal of intent into root, durably; answers its path.
Result<std::string> write_rename_journal(const std::string& root, const RenameIntent& intent);

// The steps after the folder moved: the record's name, then every project's membership,
// then the journal's removal. Answers what could not be rewritten, each as "what (why)".
std::vector<std::string> complete_rename(const std::string& root, const RenameIntent& intent,
                                         const std::string& journal);

// The names projects may list the item in folder under: the folder's name and, when its
// record names it otherwise and no other folder carries that name, the record's name.
std::vector<std::string> member_names_of(const std::string& category_folder, const std::string& folder_name);

// Finishes the renames a crash cut short: each journal whose folder moved is completed,
// each whose folder did not is dropped. Cheap when there is none (one listing of the root).
void finish_interrupted_renames(const std::string& root);

// The same for the library root in force; nothing without one.
void finish_interrupted_renames();

}  // namespace fig
