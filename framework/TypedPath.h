// The file a name typed into a file panel (Wave File, Wave File Save, Bitmap
// Image File) means, so that Set takes what the user sees.
#pragma once

#include <string>

// The pending path when the text is that path's own name (or empty: the
// panel shows what it has); otherwise the text as a path: "~/..." in the home
// folder, an absolute path as it is, any other in the folder of the pending
// path, else in strFolder (the document's), else as typed.
std::string TypedFilePath(const std::string& strTyped, const std::string& strPending, const std::string& strFolder);

// Why the typed file cannot be used, or "" when it can: a file to read must
// exist; a file to write needs a folder that exists.
std::string TypedFileProblem(const std::string& strPath, bool bWrite);

// What an Apply of a file panel takes: the pending path, kept when the box
// still shows strShown (the title it was given) or names that path; else
// the typed file, or strProblem when it cannot be used.
struct TypedPathChoice {
  std::string strPath;
  std::string strProblem;
};
TypedPathChoice AcceptTypedPath(const std::string& strTyped, const std::string& strShown, const std::string& strPending,
                                const std::string& strFolder, bool bWrite);
