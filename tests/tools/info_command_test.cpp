// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf info against Poppler's pdfinfo on the same files: each page's
// rotation and boxes (inherited, missing, outside the media box), the dates,
// and the encryption with what it permits.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/tools/cli_run.h"

namespace {

// Three pages under a Pages node that gives a rotation and a media box.
std::string BoxesPdf() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int info = b.Add(
      "<< /Title (Boxes) /CreationDate (D:20231201103000+01'00') /ModDate (D:20240102030405Z) >>");
  const int content = b.AddStream("", "0 0 1 rg 10 10 50 50 re f");
  const std::string parent = " /Parent " + std::to_string(pages) + " 0 R /Contents " +
                             std::to_string(content) + " 0 R";
  // Inherits rotation 90 and the media box; a crop and a trim box of its own.
  const int p1 = b.Add("<< /Type /Page" + parent + " /CropBox [10 20 290 380] /TrimBox [20 30 280 370] >>");
  // Its own media box and a turn the other way; a bleed box larger than the media box.
  const int p2 = b.Add("<< /Type /Page" + parent +
                       " /MediaBox [0 0 595 842] /Rotate -90 /BleedBox [-10 -10 605 852] >>");
  // Upside down, a box written backwards.
  const int p3 = b.Add("<< /Type /Page" + parent + " /Rotate 180 /ArtBox [100 120 50 60] >>");
  b.Set(pages, "<< /Type /Pages /Count 3 /Rotate 90 /MediaBox [0 0 300 400] /Kids [" + std::to_string(p1) +
                   " 0 R " + std::to_string(p2) + " 0 R " + std::to_string(p3) + " 0 R] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  tovtest::PdfBuilder::Options options;
  options.trailerExtra = "/Info " + std::to_string(info) + " 0 R";
  return b.Build(catalog, options);
}

// pdfinfo's "Key: value" lines.
std::map<std::string, std::string> Pdfinfo(const std::string& args) {
  std::map<std::string, std::string> out;
  FILE* pipe = popen(("pdfinfo " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string l(line);
    const size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string key = std::regex_replace(l.substr(0, colon), std::regex(" +"), " ");
    std::string value = l.substr(colon + 1);
    value = std::regex_replace(value, std::regex("^ +| +$|\n"), "");
    out[key] = value;
  }
  pclose(pipe);
  return out;
}

// The box as pdfinfo prints it: "x0 y0 x1 y1" with two decimals.
std::string PopplerBox(const nlohmann::json& box) {
  char text[128];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", box[0].get<double>(), box[1].get<double>(),
                box[2].get<double>(), box[3].get<double>());
  return text;
}

class InfoCommand : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TOVPDF_TEST_CLI
    GTEST_SKIP() << "the command-line host is not built";
#endif
  }

  nlohmann::json Info(const std::string& pdf) {
    const tovtest::CliResult r = tovtest::RunCli(dir_, "info '" + pdf + "' --json");
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
  }

  tovtest::TempDir dir_;
};

TEST_F(InfoCommand, RotationBoxesAndDatesAsPdfinfoReadsThem) {
  const std::string pdf = dir_.File("boxes.pdf");
  tovtest::WriteFile(pdf, BoxesPdf());
  const nlohmann::json info = Info(pdf);
  ASSERT_TRUE(info.is_object());
  const std::map<std::string, std::string> poppler = Pdfinfo("-box -isodates -f 1 -l 3 '" + pdf + "'");
  ASSERT_FALSE(poppler.empty()) << "pdfinfo gave nothing";
  ASSERT_EQ(info["page_sizes"].size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    const nlohmann::json& p = info["page_sizes"][page - 1];
    const std::string prefix = "Page " + std::to_string(page) + " ";
    EXPECT_EQ(std::to_string(p["rotation"].get<int>()), poppler.at(prefix + "rot")) << page;
    for (const char* box : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"}) {
      const std::string value = poppler.at(prefix + box);
      EXPECT_EQ(PopplerBox(p["boxes"][box]), std::regex_replace(value, std::regex(" +"), " "))
          << "page " << page << " " << box;
    }
  }
  // As pdfinfo gives it: the crop box before the turn, the turn beside it
  // (the page was once given as drawn, 360 x 280).
  EXPECT_EQ(info["page_sizes"][0]["width"], 280);
  EXPECT_EQ(info["page_sizes"][0]["height"], 360);
  EXPECT_EQ(poppler.at("Page 1 size").compare(0, 9, "280 x 360"), 0) << poppler.at("Page 1 size");
  EXPECT_EQ(info["info"]["Title"], "Boxes");
  EXPECT_EQ(info["info"]["CreationDate"], "2023-12-01T10:30:00+01:00");
  EXPECT_EQ(info["info"]["ModDate"], "2024-01-02T03:04:05Z");
  // pdfinfo writes the zone as +01 or +01:00 by its version.
  EXPECT_EQ(poppler.at("CreationDate").compare(0, 22, "2023-12-01T10:30:00+01"), 0) << poppler.at("CreationDate");
  EXPECT_EQ(info["encrypted"], false);
  EXPECT_EQ(poppler.at("Encrypted"), "no");
  for (const auto& [name, allowed] : info["permissions"].items()) EXPECT_TRUE(allowed.get<bool>()) << name;
}

TEST_F(InfoCommand, PermissionsOfAnEncryptedFileAsPdfinfoReadsThem) {
  const std::string plain = dir_.File("plain.pdf");
  tovtest::WriteFile(plain, tovtest::MakeBlankPdf(1));
  // An empty user password (the file opens) and the owner's restrictions.
  const char* restrictions[] = {"--print=none --extract=n", "--modify=none --annotate=n", "--extract=y"};
  int n = 0;
  for (const char* r : restrictions) {
    const std::string pdf = dir_.File("locked" + std::to_string(++n) + ".pdf");
    ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 " + std::string(r) + " -- '" + plain + "' '" + pdf + "'")
                              .c_str()),
              0);
    const nlohmann::json info = Info(pdf);
    ASSERT_TRUE(info.is_object()) << r;
    EXPECT_EQ(info["encrypted"], true) << r;
    EXPECT_NE(info["encryption"].get<std::string>().find("AES"), std::string::npos) << info["encryption"];
    // "yes (print:no copy:no change:yes addNotes:yes algorithm:AES-256)"
    const std::string poppler = Pdfinfo("'" + pdf + "'").at("Encrypted");
    for (const char* name : {"print", "copy", "change", "addNotes"}) {
      const std::string said = std::string(name) + (info["permissions"][name].get<bool>() ? ":yes" : ":no");
      EXPECT_NE(poppler.find(said), std::string::npos) << r << ": " << said << " vs " << poppler;
    }
  }
}

}  // namespace
