/*
 * Holds the style sheet and the viewer script as constant texts and puts them on disk without
 * replacing a file that came from elsewhere. The texts are handed out as views of static storage,
 * so a caller may keep them as long as it likes. A write first looks at what lies at the path: a
 * foreign file is refused, one with the same bytes is left alone, and one of ours with other bytes
 * is replaced. Ownership rests on the opening words of a file, which both texts share with the
 * tested prefix, so the texts and that prefix have to change together.
 */
#include "lister/core/modern_page_assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "shared/atomic_file.h"

namespace lister {

namespace {

// The first line of every asset file Ondrel writes.
constexpr std::string_view kMakerLine = "/* ondrel-page: made by Ondrel for its list pages";

// Colours: the text and link colours keep a contrast of 4.5:1 and more on the page and the card
// background in both schemes; the focus ring is the link colour, three pixels wide.
constexpr std::string_view kStyle =
    R"(/* ondrel-page: made by Ondrel for its list pages; rewritten by each run. */
:root {
  color-scheme: light dark;
  --page: #ffffff; --card: #f2f2f2; --text: #1a1a1a; --muted: #4d4d4d; --link: #0b57b0;
  --veil: rgba(0, 0, 0, .92); --gap: 12px;
}
@media (prefers-color-scheme: dark) {
  :root { --page: #121212; --card: #1f1f1f; --text: #ececec; --muted: #b8b8b8; --link: #8cb8ff; }
}
* { box-sizing: border-box; }
body { margin: 0; padding: 16px; background: var(--page); color: var(--text);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "Hiragino Sans", "Noto Sans CJK JP", sans-serif; }
h1 { font-size: 1.25rem; margin: 0 0 8px; overflow-wrap: anywhere; }
a { color: var(--link); }
a:focus-visible, button:focus-visible { outline: 3px solid var(--link); outline-offset: 2px; }
.pages { margin: 8px 0 16px; display: flex; gap: 16px; flex-wrap: wrap; }
.pages a { padding: 4px 0; }
.grid { list-style: none; margin: 0 auto; padding: 0; display: grid; gap: var(--gap);
  --cell: calc(var(--box) + 16px);
  grid-template-columns: repeat(auto-fill, minmax(min(100%, var(--cell)), 1fr));
  max-width: calc(var(--columns) * var(--cell) + (var(--columns) - 1) * var(--gap)); }
.grid > li { background: var(--card); border-radius: 6px; padding: 8px; text-align: center;
  min-width: 0; overflow-wrap: anywhere; }
/* Cells far down a long page are laid out when they come near the window, which keeps a page of
   thousands of pictures quick to open. The first hundred, which fill any window at load, are
   always laid out, so nothing on the first screen moves. */
.grid > li:nth-child(n+101) { content-visibility: auto;
  contain-intrinsic-size: auto var(--cell) auto calc(var(--box) + 96px); }
.grid img { display: block; margin: 0 auto 6px; max-width: 100%; height: auto; }
.grid figure { margin: 0; }
.grid figcaption { font-size: .875rem; color: var(--muted); white-space: pre-line; }
.grid figcaption a { color: var(--link); }
.viewer { position: fixed; inset: 0; z-index: 10; background: var(--veil); color: #ffffff;
  display: flex; align-items: center; justify-content: center; touch-action: pan-y; }
.viewer[hidden] { display: none; }
.viewer img { max-width: calc(100vw - 16px); max-height: calc(100vh - 96px); object-fit: contain; }
.viewer figure { margin: 0; text-align: center; }
.viewer figcaption { margin-top: 8px; overflow-wrap: anywhere; padding: 0 56px; }
.viewer a { color: #9cc3ff; }
.viewer button { position: absolute; background: rgba(0, 0, 0, .6); color: #ffffff;
  border: 1px solid #ffffff; border-radius: 6px; font: inherit; font-size: 1.5rem;
  min-width: 48px; min-height: 48px; cursor: pointer; }
.viewer button:focus-visible { outline: 3px solid #9cc3ff; }
.viewer .close { top: 8px; right: 8px; }
.viewer .prev { left: 8px; top: 50%; transform: translateY(-50%); }
.viewer .next { right: 8px; top: 50%; transform: translateY(-50%); }
)";

// The viewer. The page works without it: each picture is a link to its image. With it, a click
// opens the image over the page and the address gets the picture's fragment (#p<number>), so a
// link can point at one picture and back and forward open and close the viewer.
constexpr std::string_view kScript =
    R"(/* ondrel-page: made by Ondrel for its list pages; rewritten by each run. */
(function () {
  'use strict';
  if (!document.querySelector('.grid a.picture')) return;
  // The picture links, gathered when the viewer is first used: a page of thousands of pictures
  // does no work per picture while it loads, and one listener serves every link.
  var gathered = null;
  function all() {
    if (!gathered)
      gathered = Array.prototype.slice.call(document.querySelectorAll('.grid a.picture'));
    return gathered;
  }
  var current = -1, opener = null;

  var viewer = document.createElement('div');
  viewer.className = 'viewer';
  viewer.hidden = true;
  viewer.setAttribute('role', 'dialog');
  viewer.setAttribute('aria-modal', 'true');
  var figure = document.createElement('figure');
  var picture = document.createElement('img');
  picture.alt = '';
  var caption = document.createElement('figcaption');
  var original = document.createElement('a');
  original.textContent = 'Original';
  var counter = document.createElement('span');
  caption.appendChild(counter);
  caption.appendChild(document.createTextNode(' '));
  caption.appendChild(original);
  figure.appendChild(picture);
  figure.appendChild(caption);
  viewer.appendChild(figure);
  function button(name, label, text, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = name;
    b.setAttribute('aria-label', label);
    b.textContent = text;
    b.addEventListener('click', action);
    viewer.appendChild(b);
    return b;
  }
  var closeButton = button('close', 'Close', '\u00d7', function () { close(); });
  button('prev', 'Previous', '\u2039', function () { step(-1); });
  button('next', 'Next', '\u203a', function () { step(1); });
  document.body.appendChild(viewer);

  function indexOfHash() {
    var m = /^#p(\d+)$/.exec(location.hash);
    if (!m) return -1;
    var i = parseInt(m[1], 10) - 1;
    return i >= 0 && i < all().length ? i : -1;
  }
  function show(i) {
    current = i;
    var links = all(), link = links[i], img = link.querySelector('img');
    picture.src = link.getAttribute('data-large') || link.href;
    picture.alt = img ? img.alt : '';
    original.href = link.href;
    counter.textContent = (i + 1) + ' / ' + links.length;
    viewer.setAttribute('aria-label', picture.alt);
    if (viewer.hidden) {
      viewer.hidden = false;
      closeButton.focus();
    }
  }
  function hide() {
    if (viewer.hidden) return;
    viewer.hidden = true;
    picture.removeAttribute('src');
    var back = opener || (current >= 0 ? all()[current] : null);
    current = -1;
    if (back) back.focus();
  }
  function open(i) {
    opener = all()[i];
    if (location.hash === '#p' + (i + 1)) show(i);
    else location.hash = 'p' + (i + 1);
  }
  function step(by) {
    if (current < 0) return;
    var count = all().length, i = (current + by + count) % count;
    history.replaceState(history.state, '', '#p' + (i + 1));
    show(i);
  }
  function close() {
    if (history.state && history.state.ondrelOpened) history.back();
    else {
      history.replaceState(null, '', location.pathname + location.search);
      hide();
    }
  }
  document.addEventListener('click', function (e) {
    if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    var link = e.target.closest ? e.target.closest('.grid a.picture') : null;
    var i = link ? all().indexOf(link) : -1;
    if (i < 0) return;
    e.preventDefault();
    open(i);
  });
  window.addEventListener('hashchange', function () {
    var i = indexOfHash();
    if (i >= 0) {
      if (!history.state) history.replaceState({ ondrelOpened: true }, '');
      show(i);
    } else {
      hide();
    }
  });
  document.addEventListener('keydown', function (e) {
    if (viewer.hidden) return;
    if (e.key === 'Escape') { e.preventDefault(); close(); }
    else if (e.key === 'ArrowRight') { e.preventDefault(); step(1); }
    else if (e.key === 'ArrowLeft') { e.preventDefault(); step(-1); }
    else if (e.key === 'Tab') {
      var stops = Array.prototype.slice.call(viewer.querySelectorAll('button, a[href]'));
      var at = stops.indexOf(document.activeElement);
      e.preventDefault();
      stops[(at + (e.shiftKey ? stops.length - 1 : 1)) % stops.length].focus();
    }
  });
  var touchX = null;
  viewer.addEventListener('touchstart', function (e) {
    touchX = e.touches.length === 1 ? e.touches[0].clientX : null;
  }, { passive: true });
  viewer.addEventListener('touchend', function (e) {
    if (touchX === null || !e.changedTouches.length) return;
    var dx = e.changedTouches[0].clientX - touchX;
    touchX = null;
    if (Math.abs(dx) > 50) step(dx < 0 ? 1 : -1);
  });
  viewer.addEventListener('click', function (e) {
    if (e.target === viewer) close();
  });
  var first = indexOfHash();
  if (first >= 0) show(first);
})();
)";

// Compares only the opening 49 bytes, which stop before the semicolon, so the rest of the first
// line and everything below it may change and the file still counts as ours. A change to the
// prefix itself would turn files already on disk into foreign ones that are no longer rewritten.
bool BeginsWithMakerLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kMakerLine.size(), '\0');
    // A file shorter than the prefix, an empty one included, makes the read fail, as does one that
    // cannot be opened; these give false before the compare.
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kMakerLine;
}

} // namespace

bool HoldsBytes(const std::string& path, std::string_view bytes) {
    std::error_code error;
    // The checks run from cheap to costly: type, then size, and only then the content. A link to a
    // matching file gives false because the type is asked of the link itself. `error` is tested
    // last, after file_size has set or cleared it.
    if (std::filesystem::symlink_status(path, error).type() !=
            std::filesystem::file_type::regular ||
        std::filesystem::file_size(path, error) != bytes.size() || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // Streaming the buffer leaves the state of `in` alone, so good() tells here whether the file
    // could be opened. An empty file still matches empty bytes: inserting nothing sets a fail flag
    // on `content` only, and its text is empty.
    return in.good() && content.str() == bytes;
}

// The grid rules need two variables from the page: --box, a length with its unit, and --columns, a
// bare number. With a box of 200px and 4 columns, a cell is 216px and the grid is at most 4 * 216
// + 3 * 12 = 900px wide; a narrower window gets fewer columns through auto-fill.
std::string_view ModernStyleText() {
    return kStyle;
}

// The script must run once the grid is in the document, since it stops when it finds no picture
// link. Opening sets the fragment, and the hashchange handler shows the picture and marks the
// history entry, so closing can go back. A page loaded with a fragment has no mark, so closing
// clears the address and hides the viewer directly. Stepping replaces the entry and keeps its
// mark, so one step back still closes the viewer. It wraps round: from the first of 12 pictures,
// (0 - 1 + 12) % 12 gives index 11, which is #p12.
std::string_view ModernScriptText() {
    return kScript;
}

// Ownership is settled before the content is compared, and nothing is written until both are done.
// A missing file skips both checks and goes straight to the write.
AssetWrite WriteModernAsset(const std::string& path, std::string_view bytes) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (!error && status.type() != std::filesystem::file_type::not_found) {
        // A link, a folder or anything else that is not a plain file is never ours.
        if (status.type() != std::filesystem::file_type::regular || !BeginsWithMakerLine(path))
            return AssetWrite::NotOurs;
        // Written is returned for an untouched file too, so a caller cannot tell it from a
        // replaced one and need not care.
        if (HoldsBytes(path, bytes))
            return AssetWrite::Written;
    }
    // The bytes passed in must begin with the maker line; otherwise the next call for this path
    // would find the file just written and answer NotOurs.
    return shared::ReplaceFileAtomically(path, bytes) ? AssetWrite::Written : AssetWrite::NotSaved;
}

} // namespace lister
