/*
 * Compares two readings of a PPD, the original and the listing of its compiled block, and returns
 * one line of text per difference found. CompareModels builds a Comparison, whose constructor
 * first turns the listing's renamed custom choices back, and then runs the steps one after
 * another. The steps share nothing but the two models and the result: a value that differs only in
 * the way the block stores it raises a counter in `apart`, and other differences go through Diff
 * into `lines`. An empty `lines` therefore means equal apart from what was counted.
 */
#include "ppd/ppd_compare.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "format/shown_text.h"
#include "ppd/ppd_compile.h"

namespace ppdtool {

namespace {

// Holds references to both models and a pointer to the result, copying none of them, so all three
// must outlive it.
class Comparison {
 public:
  // The members are set before the body runs, so UnrenameCustom can already use orig_ and r_. It
  // edits b, the same object that list_ refers to, so every later step sees the restored names.
  Comparison(const Model& a, Model& b, ModelDifferences* r) : orig_(a), list_(b), r_(r) { UnrenameCustom(b); }

  // Each step only appends lines or raises counters, so their order decides nothing but the order
  // of the lines.
  void Run(bool kestrel) {
    Options();
    Constraints();
    Sizes();
    Fonts();
    Custom();
    Features(kestrel);
  }

 private:
  void Diff(const std::string& s) { r_->lines.push_back(s); }

  // The block keeps the "Custom" choice of a custom option (other than the
  // page size) as a plain entry, since it has no place for the option's
  // parameters; libcups reads a plain choice of that name back as "_Custom".
  void UnrenameCustom(Model& b) {
    for (Option& o : b.options) {
      const int i = FindExact(orig_, o.keyword);
      // Without custom parameters in the PPD, a choice named "_Custom" is left as it is: the PPD's
      // own plain Custom choice is read as "_Custom" too, and renaming one side would make a false
      // difference.
      if (i < 0 || !orig_.options[static_cast<size_t>(i)].customParams) continue;
      for (Choice& ch : o.choices)
        if (ch.keyword == "_Custom") {
          ch.keyword = "Custom";
          ++r_->apart.customs;
        }
      if (o.defchoice == "_Custom") o.defchoice = "Custom";
      // The constraints must follow the rename, or they would name a choice that the option no
      // longer has.
      for (Constraint& c : b.constraints) {
        if (c.option1 == o.keyword && c.choice1 == "_Custom") c.choice1 = "Custom";
        if (c.option2 == o.keyword && c.choice2 == "_Custom") c.choice2 = "Custom";
      }
    }
  }

  void Text(const std::string& what, const std::string& a, const std::string& b) {
    if (a != b) Diff(what + ": " + CQuoted(a) + " in the PPD, " + CQuoted(b) + " in the listing");
  }
  // Only code that differs as written and agrees after NormalizeCode is counted; identical code is
  // not. A real difference is shown with both texts as they were read, not normalized.
  void Code(const std::string& what, const std::string& a, const std::string& b) {
    if (a == b) return;
    if (NormalizeCode(a) == NormalizeCode(b)) {
      ++r_->apart.codes;
      return;
    }
    Text(what, a, b);
  }
  // Exact equality is tested first, so a dimension that was whole already is not counted. For
  // example, 595.28 is stored as 595: a listing with 595 raises the counter, one with 596 is a
  // difference.
  void Whole(const std::string& what, float a, float b, long* apart) {
    const float stored = static_cast<float>(StoredDimension(a));
    if (b == a) return;
    if (b == stored) {
      ++*apart;
      return;
    }
    Diff(what + ": " + Num(a) + " in the PPD, " + Num(b) + " in the listing");
  }
  // An absent value and a present but empty one differ. Two present values are compared as code,
  // so a mere difference of encoding is counted and gives no line.
  void Optional(const std::string& what, const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a && !b) return;
    if (!a || !b) {
      Diff(what + ": " + (a ? CQuoted(*a) : "none") + " in the PPD, " + (b ? CQuoted(*b) : "none") + " in the listing");
      return;
    }
    Code(what, *a, *b);
  }

  // The order of the options, each side apart: libcups files an option
  // opened with *JCLOpenUI, as the listing opens every JCL option, under a
  // group of its own, whatever group the PPD gave it; so the JCL options
  // keep their order among themselves and the others among theirs.
  void Options() {
    std::vector<std::string> common[2];
    for (const Option& o : orig_.options) {
      const int j = FindExact(list_, o.keyword);
      if (j < 0) {
        Diff("option *" + o.keyword + " is missing from the listing");
        continue;
      }
      // The bool picks the list: 0 for ordinary options, 1 for JCL options. Only options found on
      // both sides are entered, here and below, so a missing option does not also show up as a
      // change of order.
      common[IsJcl(o)].push_back(o.keyword);
      OneOption(o, list_.options[static_cast<size_t>(j)]);
    }
    std::vector<std::string> listed[2];
    for (const Option& o : list_.options) {
      if (FindExact(orig_, o.keyword) < 0)
        Diff("option *" + o.keyword + " is only in the listing");
      else
        listed[IsJcl(o)].push_back(o.keyword);
    }
    if (listed[0] != common[0] || listed[1] != common[1]) Diff("the options come in another order in the listing");
  }

  static bool IsJcl(const Option& o) { return o.section == static_cast<int>(Section::Jcl); }

  // The first option with exactly this keyword, case included, or -1; callers must test for -1
  // before they cast the result to an index.
  static int FindExact(const Model& m, const std::string& keyword) {
    for (size_t i = 0; i < m.options.size(); ++i)
      if (m.options[i].keyword == keyword) return static_cast<int>(i);
    return -1;
  }

  void OneOption(const Option& a, const Option& b) {
    const std::string name = "*" + a.keyword;
    Text(name + " translation", a.text, b.text);
    if (a.ui != b.ui)
      Diff(name + " UI type: " + std::to_string(a.ui) + " in the PPD, " + std::to_string(b.ui) + " in the listing");
    if (a.section != b.section)
      Diff(name + " section: " + std::to_string(a.section) + " in the PPD, " + std::to_string(b.section) +
           " in the listing");
    // StoredOrder rounds and raises anything below 1 to 1, so 0 in the PPD against 1 in the
    // listing, or 10.4 against 10, is only counted.
    if (a.order != b.order) {
      if (b.order == static_cast<float>(StoredOrder(a.order)))
        ++r_->apart.orders;
      else
        Diff(name + " order dependency: " + Num(a.order) + " in the PPD, " + Num(b.order) + " in the listing");
    }
    Text(name + " default", a.defchoice, b.defchoice);
    if (a.choices.size() != b.choices.size())
      Diff(name + ": " + std::to_string(a.choices.size()) + " choices in the PPD, " + std::to_string(b.choices.size()) +
           " in the listing");
    // Choices are paired by position, not by keyword. With A, B, C against A, C, the counts differ
    // (3 and 2), position 1 reports B against C, and the PPD's third choice is compared with
    // nothing.
    const size_t n = std::min(a.choices.size(), b.choices.size());
    for (size_t k = 0; k < n; ++k) {
      const Choice& x = a.choices[k];
      const Choice& y = b.choices[k];
      const std::string cname = name + " choice " + std::to_string(k);
      if (x.keyword != y.keyword) {
        Text(cname + " keyword", x.keyword, y.keyword);
        // Under different keywords the translations and codes belong to different choices, so
        // comparing them would only add noise.
        continue;
      }
      Text(name + " " + x.keyword + " translation", x.text, y.text);
      Code(name + " " + x.keyword + " code", x.code, y.code);
    }
  }

  // Every constraint as pairs of option and choice, spelled as each model spells them.
  static std::set<std::string> Pairs(const Model& m, std::vector<std::string>* unresolved) {
    std::set<std::string> out;
    for (const Constraint& c : m.constraints) {
      const ResolvedConstraint r = ResolveConstraint(m, c);
      if (!r.problem.empty()) {
        unresolved->push_back(r.problem);
        continue;
      }
      const Option& a = m.options[static_cast<size_t>(r.option1)];
      const Option& b = m.options[static_cast<size_t>(r.option2)];
      for (int x : r.choices1)
        for (int y : r.choices2)
          out.insert("*" + a.keyword + " " + a.choices[static_cast<size_t>(x)].keyword + " *" + b.keyword + " " +
                     b.choices[static_cast<size_t>(y)].keyword);
    }
    return out;
  }

  void Constraints() {
    std::vector<std::string> ua, ub;
    const std::set<std::string> a = Pairs(orig_, &ua), b = Pairs(list_, &ub);
    // Only the listing's unresolved constraints give lines here. Those of the PPD merely drop out
    // of its set; the compiler reports them as losses.
    for (const std::string& s : ub) Diff("a constraint of the listing " + s);
    for (const std::string& p : a)
      if (!b.count(p)) Diff("constraint " + p + " is missing from the listing");
    for (const std::string& p : b)
      if (!a.count(p)) Diff("constraint " + p + " is only in the listing");
  }

  void Sizes() {
    std::map<std::string, const PageSize*> listed;
    // emplace keeps the first size of a name, matching the PPD side below, where repeats are
    // skipped. The pointers stay valid because list_ does not change during the run.
    for (const PageSize& s : list_.sizes) listed.emplace(s.name, &s);
    std::set<std::string> seen;
    for (const PageSize& s : orig_.sizes) {
      if (!seen.insert(s.name).second) continue;
      auto it = listed.find(s.name);
      if (it == listed.end()) {
        Diff("page size " + s.name + " is missing from the listing");
        continue;
      }
      const PageSize& t = *it->second;
      const std::string name = "page size " + s.name;
      Whole(name + " width", s.width, t.width, &r_->apart.dimensions);
      Whole(name + " length", s.length, t.length, &r_->apart.dimensions);
      Whole(name + " imageable left", s.left, t.left, &r_->apart.dimensions);
      Whole(name + " imageable bottom", s.bottom, t.bottom, &r_->apart.dimensions);
      Whole(name + " imageable right", s.right, t.right, &r_->apart.dimensions);
      Whole(name + " imageable top", s.top, t.top, &r_->apart.dimensions);
    }
    // By now `seen` holds every size name of the PPD, including those reported as missing.
    for (const PageSize& s : list_.sizes)
      if (!seen.count(s.name)) Diff("page size " + s.name + " is only in the listing");
  }

  void Fonts() {
    if (orig_.fonts == list_.fonts) return;
    const std::set<std::string> a(orig_.fonts.begin(), orig_.fonts.end()), b(list_.fonts.begin(), list_.fonts.end());
    for (const std::string& f : a)
      if (!b.count(f)) Diff("font " + f + " is missing from the listing");
    for (const std::string& f : b)
      if (!a.count(f)) Diff("font " + f + " is only in the listing");
    // Order is reported only when both sides name the same fonts; otherwise the missing or extra
    // names have already been listed.
    if (a == b) Diff("the fonts come in another order in the listing");
  }

  void Custom() {
    if (orig_.variableSizes != list_.variableSizes) {
      Diff(std::string("custom page size: ") + (orig_.variableSizes ? "supported" : "not supported") + " in the PPD, " +
           (list_.variableSizes ? "supported" : "not supported") + " in the listing");
      // With support on one side only, the limits and the code have no counterpart, so this one
      // line stands for all of them.
      return;
    }
    if (!orig_.variableSizes) return;
    static const char* const kNames[] = {"minimum width", "minimum height"};
    static const char* const kMax[] = {"maximum width", "maximum height"};
    // Index 0 is the width and 1 the height, in the name tables as in customMin and customMax.
    for (int i = 0; i < 2; ++i) {
      Whole(std::string("custom page size ") + kNames[i], orig_.customMin[i], list_.customMin[i],
            &r_->apart.dimensions);
      Whole(std::string("custom page size ") + kMax[i], orig_.customMax[i], list_.customMax[i], &r_->apart.dimensions);
    }
    Optional("*CustomPageSize True code", orig_.customPageSizeCode, list_.customPageSizeCode);
  }

  void Features(bool kestrel) {
    Optional("*JCLBegin", orig_.jclBegin, list_.jclBegin);
    Optional("*JCLToPSInterpreter", orig_.jclToPs, list_.jclToPs);
    Optional("*JCLEnd", orig_.jclEnd, list_.jclEnd);
    if (orig_.colorDevice != list_.colorDevice) Diff("*ColorDevice differs");
    if (orig_.throughput != list_.throughput)
      Diff("*Throughput: " + std::to_string(orig_.throughput) + " in the PPD, " + std::to_string(list_.throughput) +
           " in the listing");
    Optional("*PCFileName", orig_.pcFileName, list_.pcFileName);
    // Only whether the value is Type42 is compared, since the block keeps just a flag: an absent
    // rasterizer and any other value count as equal.
    if (kestrel) {
      const bool a = orig_.ttRasterizer && *orig_.ttRasterizer == "Type42";
      const bool b = list_.ttRasterizer && *list_.ttRasterizer == "Type42";
      if (a != b) Diff("*TTRasterizer Type42 differs");
    }
  }

  const Model& orig_;
  const Model& list_;
  ModelDifferences* r_;
};

}  // namespace

// `listed` is taken by value because the comparison renames choices in it; the caller's model
// stays untouched. The temporary Comparison ends with its statement, before r is returned.
ModelDifferences CompareModels(const Model& original, Model listed, bool trueTypeFlag) {
  ModelDifferences r;
  Comparison(original, listed, &r).Run(trueTypeFlag);
  return r;
}

}  // namespace ppdtool
