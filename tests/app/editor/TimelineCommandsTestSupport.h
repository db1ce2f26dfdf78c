#pragma once
// A table of editor commands run on the small project, each naming the steps it must record.
#include <functional>
#include <string>
#include <vector>

#include "app/editor/Editor.h"

namespace ardel::test::editor {

struct CommandCase {
    std::string name;
    std::function<void(Editor&)> setup;  // before the command; takes no step
    std::function<void(Editor&)> run;
    std::vector<std::string> steps;                 // empty: no step
    std::function<void(const Editor&)> check = {};  // the state after the command, step or none
};

// The project as saved: the active sequence and the others.
std::string projectJson(const Editor& e);

// Per case, on a fresh editor holding the small project: a case without steps leaves the
// history and the project JSON as they were; one with steps records exactly those names, and
// undoing them restores the JSON byte for byte, redoing them gives the result again.
void runCommandCases(const std::vector<CommandCase>& cases);

}  // namespace ardel::test::editor
