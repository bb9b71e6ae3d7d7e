// Which rules apply to an element, and in what order: selectors matched
// from the element outwards through its ancestors, then the declarations
// ordered by importance, specificity and page order.
#include <algorithm>

#include "platform/html/html_css.h"

namespace {

bool HasClass(const THtmlNode& node, const std::string& name) {
    const std::string* classes = node.Attribute("class");
    if (!classes) return false;
    // Class names are separated by white space; they compare case-sensitively.
    for (size_t at = 0; at < classes->size();) {
        const size_t start = classes->find_first_not_of(" \t\r\n\f", at);
        if (start == std::string::npos) break;
        size_t end = classes->find_first_of(" \t\r\n\f", start);
        if (end == std::string::npos) end = classes->size();
        if (classes->compare(start, end - start, name) == 0) return true;
        at = end;
    }
    return false;
}

bool Matches(const TCssCompound& compound, const THtmlNode& node) {
    if (!compound.Tag.empty() && compound.Tag != node.Tag) return false;
    if (!compound.Id.empty()) {
        const std::string* id = node.Attribute("id");
        if (!id || *id != compound.Id) return false;
    }
    for (const std::string& name : compound.Classes)
        if (!HasClass(node, name)) return false;
    if (compound.Link && (node.Tag != "a" || !node.Attribute("href"))) return false;
    return true;
}

}  // namespace

bool CssSelectorMatches(const TCssSelector& selector, const std::vector<const THtmlNode*>& path) {
    if (selector.Compounds.empty() || path.empty()) return false;
    size_t compound = selector.Compounds.size() - 1;
    if (!Matches(selector.Compounds[compound], *path.back())) return false;
    // Each further compound, outwards, matches the nearest ancestor that
    // fits (or the parent alone, for a child combinator). With descendant
    // combinators the nearest never misses a match that a farther one would
    // give; a child combinator further out is not retried at other places.
    size_t element = path.size() - 1;
    while (compound > 0) {
        const bool child = selector.ChildOf[compound - 1];
        --compound;
        bool found = false;
        while (element > 0) {
            --element;
            if (Matches(selector.Compounds[compound], *path[element])) {
                found = true;
                break;
            }
            if (child) return false;
        }
        if (!found) return false;
    }
    return true;
}

std::vector<const TCssDeclaration*> CssCascade(const TCssStyleSheet& sheet, const std::vector<const THtmlNode*>& path,
                                               const std::vector<TCssDeclaration>& inlineStyle) {
    std::vector<const TCssRule*> matched;
    for (const TCssRule& rule : sheet.Rules)
        if (CssSelectorMatches(rule.Selector, path)) matched.push_back(&rule);
    // Stable: rules of equal specificity keep their page order.
    std::stable_sort(matched.begin(), matched.end(), [](const TCssRule* a, const TCssRule* b) {
        return a->Selector.Specificity < b->Selector.Specificity;
    });
    std::vector<const TCssDeclaration*> normal, important;
    for (const TCssRule* rule : matched)
        for (const TCssDeclaration& declaration : rule->Declarations)
            (declaration.Important ? important : normal).push_back(&declaration);
    for (const TCssDeclaration& declaration : inlineStyle)
        (declaration.Important ? important : normal).push_back(&declaration);
    normal.insert(normal.end(), important.begin(), important.end());
    return normal;
}
