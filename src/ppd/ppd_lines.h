// The lines of a PPD file by what they start with, so that a message about
// an item of the model can name the line that gives it ("X.ppd:412: ...").
// libcups's model keeps no line numbers; this reads the file once more.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ppd/ppd_compile.h"

namespace ppdtool {

class PpdLines {
 public:
  // The line (from 1) of the place's nth line, 0 when none is known.
  int LineOf(const PpdPlace& place) const;

  // Each main-keyword line by its place (PpdPlace): "*Keyword Spec/...: value"
  // under (Keyword, Spec); "*OpenUI *Option/...:" and "*JCLOpenUI" under
  // ("OpenUI", "*Option"); "*OrderDependency: 10 AnySetup *Option" under
  // ("OrderDependency", "*Option"); "*UIConstraints: *A a *B b" and
  // "*NonUIConstraints" under ("UIConstraints", "*A a *B b"), blanks taken
  // as one. Lines inside a quoted value that runs over lines are none.
  void Add(const std::string& line, int number);

 private:
  std::map<std::pair<std::string, std::string>, std::vector<int>> lines_;
  bool inQuotes_ = false;
};

// The lines of the PPD at path (read as libcups reads it, compressed or
// not); empty for "-" and for a file that cannot be read.
PpdLines ReadPpdLines(const std::string& path);

}  // namespace ppdtool
