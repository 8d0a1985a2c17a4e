#pragma once
// Creating items with their folder skeleton and record, editing projects, and replacing
// short prompts while keeping the replaced ones in a bounded history.
#include <string>
#include <vector>

#include "common/result.h"
#include "library/meta_record.h"

namespace fig {

Result<void> create_person(const std::string& name, const std::string& short_prompt);
Result<void> create_location(const std::string& name, const std::string& short_prompt);
Result<void> create_project(const std::string& name, const std::vector<std::string>& personen,
                            const std::vector<std::string>& orte);
Result<void> update_project(const std::string& old_name, const std::string& name,
                            const std::vector<std::string>& personen, const std::vector<std::string>& orte);
Result<void> update_prompt(const std::string& item_type, const std::string& item_name,
                           const std::string& short_prompt);
Result<std::vector<PromptHistoryEntry>> get_prompt_history(const std::string& item_type,
                                                           const std::string& item_name);

// The folder of the project the page calls name: the folder of that name, else the one whose
// record carries that name (a rename cut short, or a folder renamed by hand).
std::string locate_project_folder(const std::string& projects, const std::string& name);

// The history step of a prompt change: the replaced non-empty prompt goes to the front,
// at most ten entries stay.
void replace_short_prompt(MetaRecord& record, const std::string& short_prompt, const std::string& timestamp);

}  // namespace fig
