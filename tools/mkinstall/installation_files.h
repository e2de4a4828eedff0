#ifndef VELMORI_TOOLS_MKINSTALL_INSTALLATION_FILES_H_
#define VELMORI_TOOLS_MKINSTALL_INSTALLATION_FILES_H_

// The files an installation made from another one needs beside its
// databases and configuration: a moved installation brings the old
// folder's EXCEL link workbook, its work copy and the collection engine's
// programs; a client PC gets the server's link workbook. Copies take the
// installation's modes, never their originals'.

#include <filesystem>
#include <string>

#include "tools/mkinstall/made_list.h"

namespace velmori {

// Copies the link workbook that `old`'s configuration names ([EXCEL]
// FileName, beneath its LX_Format) and its work copy into `folder`'s
// LX_Format, each when it is there. A workbook named by a full path lies
// outside `old`: the configuration carried over names it still.
// Why `old`'s link workbook cannot come along, or "" when it can: a name
// that leads out of its LX_Format would lead out of the new installation's
// too, there to be written by the copy and read by the programs. Refused
// rather than cut to its last part, which would copy a workbook that the
// configuration carried over does not name.
std::string LinkWorkbookRefusal(const std::filesystem::path& old);

void CopyLinkWorkbook(const std::filesystem::path& old, const std::filesystem::path& folder,
                      MadeList& made);

// Copies `workbook` into `folder`'s LX_Format under its own name.
void CopyWorkbookInto(const std::filesystem::path& workbook, const std::filesystem::path& folder,
                      MadeList& made);

// The collection engine "LXEngine" and its stop program "LXEnd" of `old`,
// whatever the case of their names, into `folder`, where the programs
// start them: a link is made again (one that names a program `folder`
// holds as it reads, any other leading where it led), a program is copied.
void BringEnginePrograms(const std::filesystem::path& old, const std::filesystem::path& folder,
                         MadeList& made);

}  // namespace velmori

#endif  // VELMORI_TOOLS_MKINSTALL_INSTALLATION_FILES_H_
