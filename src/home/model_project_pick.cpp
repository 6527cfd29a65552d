/*
 * Opens the project picker, rebuilding the rows first because the status line depends on the
 * roots_cut flag that sets.
 */
#include "model/model.hpp"

namespace model {

void AppModel::show_project_pick() {
  project_pick.reset_from(project_pick::effective_cwd(cwd), resume_items);
  screen = Screen::ProjectPick;
  status = project_pick::kListKeys;
  if (project_pick.roots_cut) status += " · too many paths in the sessions: not all checked";
}

}  // namespace model
