// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf search FILE PHRASE [--page PAGE] [--json]: every hit of a text, on one
// page or (on the module's background worker) on every page.
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/output_file.h"
#include "tovpdf/reader_faces.h"

namespace cli {

namespace {

// Searches one page directly or the whole document through callbacks, and sends the hits of both
// ways through Report into text lines or a JSON array. A Collector gathers the results in either
// case; in the whole-document search it is shared with the worker thread, and RunSearch must not
// leave before OnEnd has set done.
struct SearchOptions {
  std::string file;
  std::string text;
  std::string page;
  bool json = false;
};

// Eight numbers, x before y for each corner, in the order upper left, upper right, lower left,
// lower right. Readers of the JSON output depend on this order.
Json JsonQuad(const TovQuad& q) {
  return Json::array({JsonNumber(q.ul.x), JsonNumber(q.ul.y), JsonNumber(q.ur.x), JsonNumber(q.ur.y),
                      JsonNumber(q.ll.x), JsonNumber(q.ll.y), JsonNumber(q.lr.x), JsonNumber(q.lr.y)});
}

// One hit as the JSON output lists it, kept as plain numbers until it is
// printed (a tree of JSON values per hit held ten times the memory of the
// search itself on a long book).
struct Hit {
  int32_t page = 0;
  std::vector<TovQuad> quads;
};

Json JsonHit(const Hit& hit) {
  Json quads = Json::array();
  for (const TovQuad& q : hit.quads) quads.push_back(JsonQuad(q));
  return Json{{"page", hit.page}, {"quads", quads}};
}

// Prints (or collects) the hits of one page.
void Report(ITovSearchHits* hits, bool json, std::vector<Hit>* out) {
  const int32_t page = hits->GetPageIndex() + 1;
  for (int32_t h = 0; h < hits->GetHitCount(); ++h) {
    Hit hit;
    hit.page = page;
    std::string boxes;
    for (int32_t q = 0; q < hits->GetQuadCount(h); ++q) {
      TovQuad quad{};
      hits->GetQuad(h, q, &quad);
      if (json) hit.quads.push_back(quad);
      else
        boxes += " [" + FloatText(quad.ul.x) + " " + FloatText(quad.ul.y) + " " + FloatText(quad.lr.x) + " " +
                 FloatText(quad.lr.y) + "]";
    }
    if (json)
      out->push_back(std::move(hit));
    else
      std::printf("page %d:%s\n", page, boxes.c_str());
  }
}

// Prints document as PrintJson does, with hits as the value of its "hits"
// key (null in document, where it is to come), one hit made into JSON at a
// time.
void PrintWithHits(Json document, const std::vector<Hit>& hits) {
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  // The key at the document's own level: two spaces in, after a line end.
  const std::string mark = "\n  \"hits\": null";
  const size_t at = text.find(mark);
  std::FILE* out = MessageStream();
  if (at == std::string::npos || hits.empty()) {
    document["hits"] = Json::array();
    for (const Hit& hit : hits) document["hits"].push_back(JsonHit(hit));
    PrintJson(document);
    return;
  }
  const size_t value = at + mark.size() - 4;  // where "null" starts
  std::fwrite(text.data(), 1, value, out);
  std::fputs("[\n", out);
  for (size_t i = 0; i < hits.size(); ++i) {
    // An element of the array two levels down: each of its lines four spaces in.
    const std::string item = JsonHit(hits[i]).dump(2, ' ', false, Json::error_handler_t::replace);
    std::string indented = "    ";
    for (char ch : item) {
      indented += ch;
      if (ch == '\n') indented += "    ";
    }
    if (i + 1 < hits.size()) indented += ",";
    indented += "\n";
    std::fwrite(indented.data(), 1, indented.size(), out);
  }
  std::fputs("  ]", out);
  std::fwrite(text.data() + value + 4, 1, text.size() - value - 4, out);
}

// The whole-document search's callbacks: they come on the module's worker,
// in page order; the command waits for the end.
struct Collector {
  bool json;
  std::vector<Hit> hits;
  int unsearched = 0;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  int32_t status = 0;
  int32_t count = 0;
};

void TOVPDF_CALL OnPage(int32_t, ITovSearchHits* hits, void* user) {
  Collector* c = static_cast<Collector*>(user);
  // A null list stands for a page that could not be searched. It is counted and the search goes
  // on, so that the other pages' hits still come out.
  if (hits == nullptr) {
    ++c->unsearched;
    return;
  }
  Report(hits, c->json, &c->hits);
  // Hits show up as they are found, even when standard output is a pipe and would otherwise be
  // buffered.
  if (!c->json) std::fflush(stdout);
}

void TOVPDF_CALL OnEnd(int32_t status, int32_t count, void* user) {
  Collector* c = static_cast<Collector*>(user);
  std::lock_guard<std::mutex> guard(c->mutex);
  c->status = status;
  c->count = count;
  c->done = true;
  // Notifying with the lock held keeps RunSearch from returning, and so from destroying the
  // Collector on its stack, until notify_all is through.
  c->ended.notify_all();
}

void RunSearch(const SearchOptions& o) {
  if (o.text.empty()) UsageError("the text to search for is empty");
  Ref<ITovDocument> doc = OpenOrExit(o.file);
  const std::u16string needle = ToU16(o.text);
  Collector c;
  c.json = o.json;
  if (!o.page.empty()) {
    const int32_t index = PageIndexOrExit(doc.get(), o.page, "--page");
    Ref<ITovPage> page = LoadPageOrExit(doc.get(), index);
    Ref<ITovPageReader> reader = PageReaderOrExit(page.get());
    Ref<ITovSearchHits> hits(reader->Search(reinterpret_cast<const tovchar_t*>(needle.c_str())));
    if (!hits) Fail("page " + std::to_string(index + 1) + " cannot be searched");
    Report(hits.get(), o.json, &c.hits);
    c.count = hits->GetHitCount();
  } else {
    Ref<ITovDocumentReader> reader = DocumentReaderOrExit(doc.get());
    const int32_t rc = reader->StartSearch(reinterpret_cast<const tovchar_t*>(needle.c_str()), OnPage, OnEnd, &c);
    if (rc != TOV_DONE) Fail("the search could not be started");
    std::unique_lock<std::mutex> guard(c.mutex);
    c.ended.wait(guard, [&] { return c.done; });
  }
  if (o.json) {
    Json document = JsonDocument();
    document["file"] = o.file;
    document["text"] = o.text;
    document["count"] = c.count;
    document["hits"] = nullptr;  // its place; the hits are printed into it
    if (c.unsearched > 0) document["unsearchedPages"] = c.unsearched;
    PrintWithHits(std::move(document), c.hits);
  } else {
    std::printf("%d hit%s\n", c.count, c.count == 1 ? "" : "s");
  }
  if (c.unsearched > 0) Fail(std::to_string(c.unsearched) + " page(s) could not be searched");
}

}  // namespace

void AddSearchCommand(CLI::App& app) {
  auto o = std::make_shared<SearchOptions>();
  CLI::App* cmd = AddCommand(
      app, {"search", "Find every place where a text occurs, on one page or in the whole document.",
            "Matching is MuPDF's: case does not matter, any run of spaces or line ends matches a\n"
            "space, and a word hyphenated at a line's end is found whole. Each hit is printed with\n"
            "its page and its boxes [left top right bottom] in points, one box for each line it\n"
            "runs over. Without --page every page is searched (in the background, in page order).",
            "tovpdf search book.pdf \"set terminal\"\ntovpdf search book.pdf plot --page 12 --json"});
  AddPdfArgument(cmd, &o->file);
  cmd->add_option("PHRASE", o->text, "the word or words to find")->required()->type_name("");
  AddPageOption(cmd, &o->page, "search this page only, from 1 (N: the last page); default every page");
  AddJsonFlag(cmd, &o->json);
  // Capturing the shared pointer by value keeps the options, whose addresses the parser holds,
  // alive until the command runs.
  cmd->callback([o] { RunSearch(*o); });
}

}  // namespace cli
