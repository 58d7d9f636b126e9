// Putting a list page in place without destroying anything the user keeps: a page goes only
// where nothing stands, or over a page (ours or any other HTML document, which a list page has
// always replaced); never through a symbolic link, never over a file of another kind.
#pragma once

#include <optional>
#include <string>

#include "lister/core/line_list.h"
#include "lister/core/list_host.h"

namespace lister {

// True when the file open at `fd` is an HTML document by its first bytes: after an optional
// UTF-8 byte order mark and white space, one of the openings by which browsers recognise HTML
// ("<!DOCTYPE HTML", "<html", "<head", "<body", "<table", "<!--", ... in any letter case,
// followed by a space or ">").
bool LooksLikeHtml(int fd);

// True when `name` can name a page in the folder it is written to: not empty, not "." or "..",
// and without a folder separator (a page goes into the folder it lists, never elsewhere).
bool PageNameUsable(const std::string& name);

// Writes the page to `path` atomically, judging what stands there at the moment of writing:
// nothing, an empty file or an HTML document is replaced; a symbolic link (dangling or not) or
// a file of another kind is left as it is. Nothing when the page was written, otherwise why not.
std::optional<NotWrittenReason> SavePage(const TLineListStr& lines, const std::string& path);

} // namespace lister
