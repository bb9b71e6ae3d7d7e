// The viewer's style sheets: rules from <style> elements and declarations
// from style attributes, the selectors they are chosen by, and the cascade
// that orders what applies to an element. Portable; the box builder
// (html_boxes.cpp) gives the declarations their meaning through the value
// readers of html_css_values.h.
//
// Selectors: element names, classes, ids, "*", compounds of these (p.note,
// div#top.wide), descendant and child combinators, lists separated by
// commas, and :link/:visited on links. A selector using anything else
// (attributes, other pseudo-classes, pseudo-elements, siblings) matches no
// element, so its rule is harmlessly left out. At-rules are skipped whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/html_document.h"

struct TCssDeclaration {
    std::string Property;  // lower case
    std::string Value;     // as written, trimmed, without "!important"
    bool Important = false;
};

// One compound of a selector: all of it must hold for one element.
struct TCssCompound {
    std::string Tag;  // lower case; empty for any element
    std::string Id;
    std::vector<std::string> Classes;
    bool Link = false;  // :link or :visited: an <a> with an href
};

struct TCssSelector {
    // From the outermost ancestor to the element itself.
    std::vector<TCssCompound> Compounds;
    // ChildOf[i]: Compounds[i + 1] is a child of Compounds[i], not any descendant.
    std::vector<bool> ChildOf;
    int Specificity = 0;  // ids * 10000 + classes * 100 + elements
};

struct TCssRule {
    TCssSelector Selector;
    std::vector<TCssDeclaration> Declarations;
};

struct TCssStyleSheet {
    std::vector<TCssRule> Rules;  // in page order
};

// Limits that keep a hostile sheet's work bounded.
inline constexpr size_t kCssMaxRules = 1024;
inline constexpr size_t kCssMaxCompounds = 32;

// Never fails: what it cannot read it skips, up to the end of the
// declaration, the block or the rule it is in.
void ParseCssStyleSheet(std::string_view text, TCssStyleSheet& sheet);
std::vector<TCssDeclaration> ParseCssDeclarations(std::string_view text);
// A selector as written (one of a list); an empty Compounds when it is
// none that the viewer matches.
TCssSelector ParseCssSelector(std::string_view text);

// Whether the selector matches the last element of path, whose elements
// run from the page's body down to it.
bool CssSelectorMatches(const TCssSelector& selector, const std::vector<const THtmlNode*>& path);

// The declarations that apply to the last element of path, from the least
// to the most weighty: rules by specificity and then page order, the
// element's style attribute after them, and every !important one last.
std::vector<const TCssDeclaration*> CssCascade(const TCssStyleSheet& sheet, const std::vector<const THtmlNode*>& path,
                                               const std::vector<TCssDeclaration>& inlineStyle);
