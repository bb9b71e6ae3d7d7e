// From the box tree to positions: blocks one below the other with their
// margins collapsed, paragraphs broken into lines at the width (around
// pictures floated left or right), list markers beside their items'
// first lines, and tables whose columns share the width by their content.
// Every box is laid out once and its narrowest and widest content is
// measured once, so the work grows with the page, not with its nesting.
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/html/html_boxes.h"

namespace {

// Space between a list marker and its item, and around floated pictures.
constexpr int kMarkerGap = 8;
constexpr int kFloatGap = 4;

using TKind = THtmlBox::TKind;

// The length in bytes of the UTF-8 character at a position inside the text, told from its first
// byte. A stray continuation byte counts as 1, and a character cut off by the end of the text is
// as long as what is left. The result is at least 1, so a loop stepping by it moves on.
size_t CharacterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}
using TAtomKind = THtmlAtom::TKind;

// A floated picture's room.
struct TFloatArea {
    // Right and Bottom are the first x and y past the picture. The gap around it is not included;
    // LineBounds adds it.
    int Left, Right, Bottom;
    bool LeftSide;
};

// One column of content: the page, or a table cell.
struct TFlow {
    // The largest margin met since the last content was placed, not yet part of any y. AddMargin
    // raises it and Settle spends it.
    int PendingMargin = 0;
    bool Empty = true;  // nothing placed yet: margins at the top are dropped
    std::vector<TFloatArea> Floats;
    int FloatTop = INT_MIN;  // no float goes higher than the one before it

    // Without floats this is INT_MIN, so that taking the larger of it and a y gives the y.
    int FloatBottom() const {
        int bottom = INT_MIN;
        for (const TFloatArea& area : Floats) bottom = std::max(bottom, area.Bottom);
        return bottom;
    }
};

// A table's columns: the narrowest each may be, the widest its content
// wants, and the width its cells ask for.
struct TColumn {
    // Fixed stays 0 when no cell of the column has a width in pixels; percentages are not counted.
    int Min = 0;
    int Max = 0;
    int Fixed = 0;
};

// Walks the box tree and appends to the Items and Lines of the layout it was given. LayOut goes
// down the tree and hands y from box to box, while the TFlow passed along carries margins and
// floats between neighbours. Widths answers from below how narrow and how wide a box can be, which
// tables need before they can place a cell. Positions are absolute from the start; a table cell's
// content is moved afterwards when its row turns out taller. Places in Items are remembered as
// indexes, since appending may move the elements.
class TLayoutEngine {
public:
    TLayoutEngine(THtmlLayout& out, const std::vector<THtmlFontMetrics>& metrics, THtmlMeasurer& measurer,
                  bool quirks)
        : out_(out), metrics_(metrics), measurer_(measurer), quirks_(quirks) {}

    // Lays the box out in the column [left, left + width) from y; returns
    // the y below it.
    int LayOut(const THtmlBox& box, int left, int width, int y, TFlow& flow) {
        switch (box.Kind) {
        case TKind::Run: return LayOutRun(box, left, width, y, flow);
        case TKind::Rule: return LayOutRule(box, left, width, y, flow);
        case TKind::Table: return LayOutTable(box, left, width, y, flow);
        case TKind::Block:
        case TKind::ListItem: break;
        }
        // The margin is noted but not yet added to y, so it collapses with the margin of a first
        // child and with the one left by the box above.
        AddMargin(flow, box.MarginTop);
        int boxLeft = left + box.IndentLeft;
        int boxWidth = std::max(width - box.IndentLeft - box.IndentRight, 1);
        // A width given for the content, where there is room for it.
        if (box.WidthSpec.Set) {
            // The width given is the content's, so border and padding come on top: 100 with a
            // border of 2 and paddings of 5 left and right wants 114. A result that is not
            // narrower than the box leaves the box as it is.
            const int wanted = Clamp(int64_t{box.WidthSpec.Resolve(boxWidth)} + 2 * int64_t{box.Border} +
                                     box.PaddingLeft + box.PaddingRight);
            if (wanted < boxWidth) {
                boxLeft += Offset(box.Align, boxWidth - wanted);
                boxWidth = std::max(wanted, 1);
            }
        }
        // A box with a background, a border or padding is a place of its
        // own: margins inside it stay inside.
        const bool framed = box.Background || box.Border > 0 || box.PaddingTop > 0 || box.PaddingBottom > 0;
        size_t fillAt = SIZE_MAX, frameAt = SIZE_MAX;
        int top = y;
        if (framed) {
            // The margin above has to be spent before the fill and frame get their top; left
            // pending, it would open up inside the box at its first content.
            y = top = Settle(flow, y);
            if (box.Background) {
                // The fill goes into Items ahead of the children's items, though its height is
                // known after them. Its index is kept and its bounds are set at the end.
                fillAt = out_.Items.size();
                out_.Items.push_back(Box(THtmlItem::TKind::Fill, *box.Background, 0));
            }
            if (box.Border > 0) {
                frameAt = out_.Items.size();
                out_.Items.push_back(Box(THtmlItem::TKind::Frame, box.BorderColor, box.Border));
            }
            y += box.Border + box.PaddingTop;
        }
        const int innerLeft = boxLeft + box.Border + box.PaddingLeft;
        const int innerWidth = std::max(boxWidth - 2 * box.Border - box.PaddingLeft - box.PaddingRight, 1);
        // The index that the first line added by the children will have; PlaceMarker finds the
        // baseline through it.
        const size_t firstLine = out_.Lines.size();
        // All children share the flow of this box's caller, so margins collapse between blocks and
        // a float begun in one block still narrows the lines of the next.
        for (const THtmlBox& child : box.Children) y = LayOut(child, innerLeft, innerWidth, y, flow);
        // This has to follow the children, as their first line's baseline does not exist earlier.
        if (box.Kind == TKind::ListItem) PlaceMarker(box, innerLeft, y, firstLine);
        if (framed) {
            // The last child's bottom margin and any float reaching lower stay within the frame.
            // The margin is then set to 0, or it would count a second time below the box.
            y = std::max(y + flow.PendingMargin, flow.FloatBottom());
            flow.PendingMargin = 0;
            y += box.PaddingBottom + box.Border;
            for (size_t at : {fillAt, frameAt})
                if (at != SIZE_MAX) SetBounds(out_.Items[at], boxLeft, top, boxWidth, y - top);
        }
        // The y returned leaves this margin out; it remains pending for the next content or for
        // the one who owns the flow.
        AddMargin(flow, box.MarginBottom);
        return y;
    }

    // Floats do not move y on, so a column may end at the bottom of a picture rather than of its
    // text. A margin still pending is not included; the caller adds it where it counts.
    int EndFlow(const TFlow& flow, int y) const { return std::max(y, flow.FloatBottom()); }

    // The narrowest width the content can be laid out in, and the width it takes with no wrapping.
    // The answer is stored in the box, so asking again, as LayOutTable does after Columns, costs
    // nothing.
    THtmlWidths Widths(const THtmlBox& box) {
        if (box.Widths) return *box.Widths;
        THtmlWidths widths;
        switch (box.Kind) {
        case TKind::Run: widths = RunWidths(box); break;
        case TKind::Rule:
            // A pixel width counts as what the rule would like, not as its least, because
            // LayOutRule cuts a rule to its column.
            if (box.WidthSpec.Set && !box.WidthSpec.Percent) widths.Max = box.WidthSpec.Value;
            break;
        case TKind::Table: {
            const std::vector<TColumn> columns = Columns(box);
            // Both sums start with the borders and spacing and are kept in 64 bits until they are
            // clamped.
            int64_t min = TableExtras(box, columns.size()), max = min;
            for (const TColumn& column : columns) {
                min += column.Min;
                max += Wanted(column);
            }
            widths = THtmlWidths{Clamp(min), Clamp(max)};
            // A width given in pixels is the least the table takes.
            if (box.WidthSpec.Set && !box.WidthSpec.Percent) {
                // With 300 given, content that needs at least 120 makes both widths 300, and
                // content that needs 400 makes both 400.
                widths.Min = std::max(widths.Min, box.WidthSpec.Value);
                widths.Max = widths.Min;
            }
            break;
        }
        case TKind::Block:
        case TKind::ListItem:
            // Children stand one below the other, so the widest of them decides, not their sum.
            for (const THtmlBox& child : box.Children) {
                const THtmlWidths inner = Widths(child);
                widths.Min = std::max(widths.Min, inner.Min);
                widths.Max = std::max(widths.Max, inner.Max);
            }
            // The same indents, paddings and borders that LayOut takes off the width are put back
            // here. Were the two to differ, a column sized by these widths would not fit its
            // content.
            const int64_t extras =
                int64_t{box.IndentLeft} + box.IndentRight + box.PaddingLeft + box.PaddingRight + 2 * int64_t{box.Border};
            widths.Min = Clamp(widths.Min + extras);
            widths.Max = Clamp(widths.Max + extras);
            break;
        }
        box.Widths = widths;
        return widths;
    }

private:
    // The upper limit is a quarter of the int range, so a sum of up to four clamped values still
    // fits an int.
    static int Clamp(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX / 4)); }

    // Margins that meet do not add up: a bottom margin of 16 followed by a top margin of 10 leaves
    // 16.
    void AddMargin(TFlow& flow, int margin) { flow.PendingMargin = std::max(flow.PendingMargin, margin); }

    // Content is about to be placed: the margins above it take effect.
    int Settle(TFlow& flow, int y) {
        // At the top of a flow marked Empty the margin is dropped. Either way it is used up, so a
        // second call in a row returns the y it was given.
        if (!flow.Empty) y += flow.PendingMargin;
        flow.PendingMargin = 0;
        flow.Empty = false;
        return y;
    }

    // Below every floated picture.
    int Clear(TFlow& flow, int y) {
        // After this no float reaches below y, so the list can be emptied. Rules and tables use it
        // to get the full width of their column.
        y = std::max(y, flow.FloatBottom());
        flow.Floats.clear();
        return y;
    }

    // The room a line at y has between the floated pictures.
    void LineBounds(const TFlow& flow, int y, int left, int width, int& lineLeft, int& lineRight) const {
        lineLeft = left;
        lineRight = left + width;
        for (const TFloatArea& area : flow.Floats) {
            if (area.Bottom <= y) continue;
            if (area.LeftSide)
                lineLeft = std::max(lineLeft, area.Right + kFloatGap);
            else
                lineRight = std::min(lineRight, area.Left - kFloatGap);
        }
        // Floats may fill the column; one pixel of room keeps the width positive for the code that
        // breaks lines.
        if (lineRight - lineLeft < 1) lineRight = lineLeft + 1;
    }

    // ---- Paragraphs ------------------------------------------------------------

    struct TPlaced {
        // Points into the run's own atoms, which stay in place while the run is laid out.
        const THtmlAtom* Atom;
        std::string Text;  // a word's characters on this line (a long word is cut)
        // Counted from the start of the line. The shift for centred or right-aligned text is added
        // in FinishLine, when the line's full width is known.
        int X;
        int Width;
        int SpaceBefore;   // the space between it and the atom before it
    };

    // The line being filled. Used counts the atoms placed and the spaces between them;
    // PendingSpace is a space seen but not yet used, which is lost if the line ends there. Left
    // and Right are positions on the page, from LineBounds.
    struct TLine {
        std::vector<TPlaced> Placed;
        int Used = 0;
        int PendingSpace = 0;
        int Left = 0, Right = 0;
        std::vector<const THtmlAtom*> Floats;  // waiting for the next line
    };

    // Fills a line atom by atom and lets FinishLine turn it into items. A run of nothing but
    // spaces returns early, before Settle, so the margins around it still collapse with each
    // other.
    int LayOutRun(const THtmlBox& run, int left, int width, int y, TFlow& flow) {
        const bool shows = std::any_of(run.Atoms.begin(), run.Atoms.end(),
                                       [](const THtmlAtom& atom) { return atom.Kind != TAtomKind::Space; });
        if (!shows) return y;
        y = Settle(flow, y);
        TLine line;
        LineBounds(flow, y, left, width, line.Left, line.Right);
        for (const THtmlAtom& atom : run.Atoms) {
            switch (atom.Kind) {
            case TAtomKind::Break: y = FinishLine(run, line, &atom, y, left, width, flow); break;
            case TAtomKind::Space:
                // A space at the start of a line is dropped, and of several spaces in a row the
                // last one's width counts.
                if (!line.Placed.empty()) line.PendingSpace = atom.Width;
                break;
            case TAtomKind::Picture:
                if (atom.Float != THtmlAtom::TFloat::None) {
                    // On an empty line the float is placed at once and the line's room is measured
                    // again. On a started line it waits, since the words already placed have taken
                    // the room.
                    if (line.Placed.empty()) {
                        PlaceFloat(atom, y, left, width, flow);
                        LineBounds(flow, y, left, width, line.Left, line.Right);
                    } else {
                        line.Floats.push_back(&atom);
                    }
                    break;
                }
                y = Place(run, line, atom, atom.Text, atom.Width, y, left, width, flow);
                break;
            case TAtomKind::Word: y = PlaceWord(run, line, atom, y, left, width, flow); break;
            }
        }
        // The last line has no break to end it, so it is finished here.
        if (!line.Placed.empty() || !line.Floats.empty()) y = FinishLine(run, line, nullptr, y, left, width, flow);
        return y;
    }

    // Starts a new line first when the atom does not fit the rest of this one.
    int Place(const THtmlBox& run, TLine& line, const THtmlAtom& atom, std::string text, int atomWidth, int y,
              int left, int width, TFlow& flow) {
        // The space before the atom counts too: with 80 of 100 used, a space of 4 and an atom of
        // 20 need 104 and start a new line. On an empty line the atom is placed whatever its
        // width, so the work moves on.
        if (!line.Placed.empty() && line.Used + line.PendingSpace + atomWidth > line.Right - line.Left)
            y = FinishLine(run, line, nullptr, y, left, width, flow);
        if (line.Placed.empty()) line.PendingSpace = 0;
        line.Placed.push_back(
            TPlaced{&atom, std::move(text), line.Used + line.PendingSpace, atomWidth, line.PendingSpace});
        line.Used += line.PendingSpace + atomWidth;
        line.PendingSpace = 0;
        return y;
    }

    // A word wider than a whole line is cut where the line ends.
    int PlaceWord(const THtmlBox& run, TLine& line, const THtmlAtom& atom, int y, int left, int width, TFlow& flow) {
        // A word that fits a whole line is left to Place, which may move it to the next one. A
        // text of one byte cannot be cut.
        if (atom.Width <= line.Right - line.Left || atom.Text.size() < 2)
            return Place(run, line, atom, atom.Text, atom.Width, y, left, width, flow);
        const THtmlFont& font = out_.Fonts[static_cast<size_t>(atom.Font)];
        std::string_view rest = atom.Text;
        while (!rest.empty()) {
            // A cut word starts on a line of its own, and each further piece does too. The room is
            // read after this, as the next line may be wider or narrower beside a float.
            if (!line.Placed.empty()) y = FinishLine(run, line, nullptr, y, left, width, flow);
            const int room = line.Right - line.Left;
            const int restWidth = measurer_.TextWidth(font, rest);
            // The last piece leaves its line open, so the atoms that follow can share it.
            if (restWidth <= room) return Place(run, line, atom, std::string(rest), restWidth, y, left, width, flow);
            // The longest start that fits, at least one character, cut
            // between characters, never inside one.
            std::vector<size_t> ends;
            // Collects the byte offset at which each character ends: an "a" followed by a two-byte
            // character gives 1 and 3.
            for (size_t at = 0; at < rest.size();) {
                at += CharacterLength(rest, at);
                ends.push_back(at);
            }
            // A single character is placed even when it is wider than the line.
            if (ends.size() < 2) return Place(run, line, atom, std::string(rest), restWidth, y, left, width, flow);
            // The whole rest is known not to fit, so the search ends one character short of it.
            // The first character is taken unmeasured, which makes sure each round removes
            // something. Five characters of which three fit: high starts at 3, index 2 fits, index
            // 3 does not, and ends[2] closes the third character.
            size_t low = 0, high = ends.size() - 2;
            while (low < high) {
                // Rounding up matters: with low 0 and high 1, rounding down would test index 0
                // again and again.
                const size_t middle = (low + high + 1) / 2;
                if (measurer_.TextWidth(font, rest.substr(0, ends[middle])) <= room)
                    low = middle;
                else
                    high = middle - 1;
            }
            const std::string_view piece = rest.substr(0, ends[low]);
            y = Place(run, line, atom, std::string(piece), measurer_.TextWidth(font, piece), y, left, width, flow);
            rest.remove_prefix(piece.size());
        }
        return y;
    }

    // Turns the gathered atoms into items, returns the y below them and makes the line ready for
    // use again. lineBreak is null when the line ends by wrapping or with the run; if nothing is
    // placed either, no line is made and y stays.
    int FinishLine(const THtmlBox& run, TLine& line, const THtmlAtom* lineBreak, int y, int left, int width,
                   TFlow& flow) {
        int ascent = 0, descent = 0;
        for (const TPlaced& placed : line.Placed) {
            ascent = std::max(ascent, placed.Atom->Ascent);
            descent = std::max(descent, placed.Atom->Descent);
        }
        // A forced break on an empty line still makes a line of its font's height.
        if (line.Placed.empty() && lineBreak) {
            ascent = lineBreak->Ascent;
            descent = lineBreak->Descent;
        }
        if (!line.Placed.empty() || lineBreak) {
            const int room = line.Right - line.Left;
            int shift = 0;
            // A line of 200 in a room of 300 moves right by 50. The limit of 0 keeps a line wider
            // than its room at the left edge.
            if (run.Align == THtmlAlign::Center) shift = std::max((room - line.Used) / 2, 0);
            if (run.Align == THtmlAlign::Right) shift = std::max(room - line.Used, 0);
            const int x0 = line.Left + shift;
            const int baseline = y + ascent;
            const THtmlAtom* before = nullptr;
            for (const TPlaced& placed : line.Placed) {
                const THtmlAtom& atom = *placed.Atom;
                // A link underlines, and answers clicks on, the spaces between its words.
                if (before && placed.SpaceBefore > 0 && atom.Link >= 0 && before->Link == atom.Link &&
                    before->Kind == TAtomKind::Word) {
                    THtmlItem space;
                    // X already lies behind the space, so its width is taken off again to find
                    // where it starts.
                    space.Left = x0 + placed.X - placed.SpaceBefore;
                    space.Top = baseline - before->Ascent;
                    space.Width = placed.SpaceBefore;
                    space.Height = before->Ascent + before->Descent;
                    space.Font = before->Font;
                    space.Color = before->Color;
                    space.Link = before->Link;
                    space.Text.assign(1, ' ');
                    out_.Items.push_back(std::move(space));
                }
                // Set ahead of the branch for pictures, which leaves the loop body early.
                before = &atom;
                THtmlItem item;
                item.Left = x0 + placed.X;
                item.Width = placed.Width;
                item.Color = atom.Color;
                item.Link = atom.Link;
                if (atom.Kind == TAtomKind::Picture) {
                    item.Text = placed.Text;
                    // A picture's ascent is its full height, so its lower edge rests on the
                    // baseline.
                    AddPictureItems(atom, std::move(item), x0 + placed.X, baseline - atom.Ascent);
                    continue;
                } else {
                    item.Kind = THtmlItem::TKind::Text;
                    item.Top = baseline - atom.Ascent;
                    item.Height = atom.Ascent + atom.Descent;
                    item.Font = atom.Font;
                }
                item.Text = placed.Text;
                out_.Items.push_back(std::move(item));
            }
            // A line made by a break alone is recorded as well, so a list item that starts with
            // one has a baseline for its marker.
            out_.Lines.push_back(THtmlLine{x0, y, line.Used, ascent + descent, baseline});
            y += ascent + descent;
        }
        line.Placed.clear();
        line.Used = 0;
        line.PendingSpace = 0;
        // The waiting floats go below the finished line, and before the bounds are measured, so
        // the next line already runs around them.
        for (const THtmlAtom* atom : line.Floats) PlaceFloat(*atom, y, left, width, flow);
        line.Floats.clear();
        LineBounds(flow, y, left, width, line.Left, line.Right);
        return y;
    }

    // Finds the highest place at or below y that is wide enough, adds the picture's items there
    // and records its area. The text's own y is not changed: lines go on beside the picture.
    void PlaceFloat(const THtmlAtom& atom, int y, int left, int width, TFlow& flow) {
        // Floats wholly above y take no more room: the flow only moves down.
        y = std::max(y, flow.FloatTop);
        std::erase_if(flow.Floats, [y](const TFloatArea& area) { return area.Bottom <= y; });
        int lineLeft = 0, lineRight = 0;
        LineBounds(flow, y, left, width, lineLeft, lineRight);
        // Below the other floats when it does not fit beside them.
        while (atom.Width > lineRight - lineLeft) {
            // Steps down to the nearest bottom of a float and tries again. Beside a picture 200
            // wide in a column of 300, one of 120 finds 96 and moves below it. Once no float is in
            // the way the picture is placed even if it is wider than the column.
            int next = INT_MAX;
            for (const TFloatArea& area : flow.Floats)
                if (area.Bottom > y) next = std::min(next, area.Bottom);
            if (next == INT_MAX) break;
            y = next;
            LineBounds(flow, y, left, width, lineLeft, lineRight);
        }
        const bool leftSide = atom.Float == THtmlAtom::TFloat::Left;
        // A right float ends at the right edge of the room, unless it is wider than the room; then
        // it starts at the left edge.
        const int x = leftSide ? lineLeft : std::max(lineRight - atom.Width, lineLeft);
        THtmlItem item;
        item.Text = atom.Text;
        item.Color = atom.Color;
        item.Link = atom.Link;
        AddPictureItems(atom, std::move(item), x, y);
        flow.Floats.push_back(TFloatArea{x, x + atom.Width, y + atom.Ascent, leftSide});
        flow.FloatTop = y;
    }

    // A picture at (left, top), inside its border when it has one.
    void AddPictureItems(const THtmlAtom& atom, THtmlItem item, int left, int top) {
        item.Kind = THtmlItem::TKind::Picture;
        // The border is held to half the width and half the height, so the picture inside keeps a
        // size of 0 or more: 5 wide with a border of 4 gets a border of 2 and a picture 1 wide.
        const int border = std::min({atom.Border, atom.Width / 2, atom.Ascent / 2});
        if (border > 0) {
            THtmlItem frame = Box(THtmlItem::TKind::Frame, atom.BorderColor, border);
            SetBounds(frame, left, top, atom.Width, atom.Ascent);
            // The frame carries the link too, so a click on the border finds it.
            frame.Link = atom.Link;
            out_.Items.push_back(std::move(frame));
        }
        SetBounds(item, left + border, top + border, atom.Width - 2 * border, atom.Ascent - 2 * border);
        item.Source = atom.Source;
        item.Missing = atom.Missing;
        item.Font = atom.Font;
        out_.Items.push_back(std::move(item));
    }

    // The narrowest width is that of the widest atom; the widest is the longest line between
    // forced breaks. Words of 40 and 60 with a space of 5 give 60 and 105. Floated pictures are
    // counted as if they stood in the line.
    THtmlWidths RunWidths(const THtmlBox& run) const {
        int64_t min = 0, max = 0, line = 0, space = 0;
        for (const THtmlAtom& atom : run.Atoms) {
            switch (atom.Kind) {
            case TAtomKind::Break:
                max = std::max(max, line);
                line = space = 0;
                break;
            case TAtomKind::Space:
                // As in LayOutRun, a space counts between two atoms and not at either end of a
                // line.
                if (line > 0) space = atom.Width;
                break;
            case TAtomKind::Word:
            case TAtomKind::Picture:
                min = std::max<int64_t>(min, atom.Width);
                line += space + atom.Width;
                space = 0;
                break;
            }
        }
        max = std::max(max, line);
        return THtmlWidths{Clamp(min), Clamp(max)};
    }

    // ---- Lists and rules --------------------------------------------------------------

    // The marker sits left of the item, on its first line's baseline.
    void PlaceMarker(const THtmlBox& item, int innerLeft, int y, size_t firstLine) {
        const THtmlFont& font = out_.Fonts[static_cast<size_t>(item.MarkerFont)];
        const THtmlFontMetrics& metrics = metrics_[static_cast<size_t>(item.MarkerFont)];
        const int width = measurer_.TextWidth(font, item.Marker);
        // Children that made no line, or no children at all, leave nothing to align with, so the
        // marker's own font sets the baseline below y.
        const int baseline = firstLine < out_.Lines.size() ? out_.Lines[firstLine].Baseline : y + metrics.Ascent;
        THtmlItem marker;
        marker.Kind = THtmlItem::TKind::Text;
        // A marker too wide for the indent stops at the page's left edge.
        marker.Left = std::max(innerLeft - kMarkerGap - width, 0);
        marker.Top = baseline - metrics.Ascent;
        marker.Width = width;
        marker.Height = metrics.Ascent + metrics.Descent;
        marker.Font = item.MarkerFont;
        marker.Color = item.MarkerColor;
        marker.Text = item.Marker;
        out_.Items.push_back(std::move(marker));
    }

    int LayOutRule(const THtmlBox& rule, int left, int width, int y, TFlow& flow) {
        AddMargin(flow, rule.MarginTop);
        // The margin is spent first and floats are cleared after it. At y 100 with a margin of 10
        // and a float ending at 105 the rule comes to 110; the other way round it would be 115.
        y = Clear(flow, Settle(flow, y));
        // std::clamp needs an upper limit no smaller than the lower one; the widths handed down to
        // LayOut are kept at 1 or more.
        const int ruleWidth = rule.WidthSpec.Set ? std::clamp(rule.WidthSpec.Resolve(width), 1, width) : width;
        THtmlItem item;
        item.Kind = THtmlItem::TKind::Rule;
        item.Left = left + Offset(rule.Align, width - ruleWidth);
        item.Top = y;
        item.Width = ruleWidth;
        item.Height = rule.RuleHeight;
        item.Thickness = rule.Border;
        item.Color = rule.RuleColor;
        out_.Items.push_back(std::move(item));
        AddMargin(flow, rule.MarginBottom);
        return y + rule.RuleHeight;
    }

    // How far a box moves right within the room it leaves over. A box wider than its place has
    // nothing to spare and stays at the left.
    static int Offset(THtmlAlign align, int spare) {
        if (spare <= 0) return 0;
        if (align == THtmlAlign::Center) return spare / 2;
        if (align == THtmlAlign::Right) return spare;
        return 0;
    }

    // ---- Tables ---------------------------------------------------------------------

    // What a column would take with room enough: the width its cells ask
    // for, else its content's.
    static int Wanted(const TColumn& column) {
        // A width given by a cell replaces the content's, but not below the narrowest: 200 against
        // content of 500 gives 200, and 50 against a narrowest of 80 gives 80.
        return std::max(column.Fixed > 0 ? column.Fixed : column.Max, column.Min);
    }

    // The frame, the spacing between cells and the padding inside them.
    static int TableExtras(const THtmlBox& table, size_t columns) {
        // There is one more gap than columns: three columns with spacing 2 and a border of 1 take
        // 2 + 8 = 10.
        return Clamp(2 * int64_t{table.Border} + (static_cast<int64_t>(columns) + 1) * table.Spacing);
    }

    // A cell's border and padding.
    static int CellExtras(const THtmlBox& cell) {
        return Clamp(2 * int64_t{cell.Border} + cell.PaddingLeft + cell.PaddingRight);
    }

    // The table's children are rows and theirs are cells. The longest row sets the number of
    // columns; shorter rows fill the first ones.
    std::vector<TColumn> Columns(const THtmlBox& table) {
        size_t count = 0;
        for (const THtmlBox& row : table.Children) count = std::max(count, row.Children.size());
        std::vector<TColumn> columns(count);
        for (const THtmlBox& row : table.Children) {
            for (size_t i = 0; i < row.Children.size(); ++i) {
                const THtmlBox& cell = row.Children[i];
                // A cell's widths hold its border and padding.
                const THtmlWidths inner = Widths(cell);
                TColumn& column = columns[i];
                column.Min = std::max(column.Min, inner.Min);
                column.Max = std::max(column.Max, inner.Max);
                if (cell.WidthSpec.Set && !cell.WidthSpec.Percent) column.Fixed = std::max(column.Fixed, cell.WidthSpec.Value);
            }
        }
        return columns;
    }

    // Shares the table's width among its columns: each gets at least its
    // narrowest, and the rest goes by how much more each would take.
    static std::vector<int> ColumnWidths(const std::vector<TColumn>& columns, int available) {
        std::vector<int> widths(columns.size());
        int64_t sumMin = 0, sumMax = 0;
        std::vector<int64_t> wanted(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            wanted[i] = Wanted(columns[i]);
            sumMin += columns[i].Min;
            sumMax += wanted[i];
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            int64_t width = columns[i].Min;
            if (available >= sumMax) {
                // Room beyond what is wanted goes out in proportion: 800 for columns wanting 100
                // and 300 gives 200 and 600. When no column wants anything the room is split
                // evenly, which also avoids dividing by 0.
                width = wanted[i] + (sumMax > 0 ? (available - sumMax) * wanted[i] / sumMax
                                                 : (available - sumMax) / static_cast<int64_t>(columns.size()));
            } else if (available > sumMin && sumMax > sumMin) {
                // With narrowest widths of 50 and 50, wanted widths of 100 and 300 and 300
                // available, the columns get 83 and 216; the division drops the odd pixel. With
                // less room than the narrowest widths need, they are kept and the table sticks
                // out.
                width = columns[i].Min + (available - sumMin) * (wanted[i] - columns[i].Min) / (sumMax - sumMin);
            }
            widths[i] = Clamp(width);
        }
        return widths;
    }

    int LayOutTable(const THtmlBox& table, int left, int width, int y, TFlow& flow) {
        const std::vector<TColumn> columns = Columns(table);
        // A table without cells leaves y and the pending margins untouched.
        if (columns.empty()) return y;
        AddMargin(flow, table.MarginTop);
        y = Clear(flow, Settle(flow, y));
        const THtmlWidths content = Widths(table);
        const int extras = TableExtras(table, columns.size());
        // As wide as its content wants, up to the column, but no narrower than the content allows:
        // content of 120 to 500 in a column of 300 gives 300.
        int tableWidth = std::max(std::min(content.Max, width), content.Min);
        if (table.WidthSpec.Set) tableWidth = std::max(table.WidthSpec.Resolve(width), content.Min);
        const std::vector<int> widths = ColumnWidths(columns, std::max(tableWidth - extras, 0));
        const int x0 = left + Offset(table.Align, width - tableWidth);

        // Fill and frame are put in before the cells' items and get their bounds after the last
        // row, when the height is known.
        const size_t backgroundAt = out_.Items.size();
        if (table.Background) out_.Items.push_back(Box(THtmlItem::TKind::Fill, *table.Background, 0));
        const size_t frameAt = out_.Items.size();
        if (table.Border > 0) out_.Items.push_back(Box(THtmlItem::TKind::Frame, table.BorderColor, table.Border));

        int rowTop = y + table.Border + table.Spacing;
        for (const THtmlBox& row : table.Children) {
            // What a cell added to Items and Lines, as ranges whose end is not included, so that
            // it can be moved later. FillAt and FrameAt lie before ItemsFrom and so are not moved
            // with the content.
            struct TCellPlace {
                size_t ItemsFrom, ItemsTo, LinesFrom, LinesTo, FillAt, FrameAt;
                int Height;
            };
            std::vector<TCellPlace> places;
            int x = x0 + table.Border + table.Spacing;
            int rowHeight = 0;
            for (size_t i = 0; i < row.Children.size(); ++i) {
                const THtmlBox& cell = row.Children[i];
                TCellPlace place{};
                place.FillAt = place.FrameAt = SIZE_MAX;
                if (cell.Background) {
                    place.FillAt = out_.Items.size();
                    out_.Items.push_back(Box(THtmlItem::TKind::Fill, *cell.Background, 0));
                }
                if (cell.Border > 0) {
                    place.FrameAt = out_.Items.size();
                    out_.Items.push_back(Box(THtmlItem::TKind::Frame, cell.BorderColor, cell.Border));
                }
                place.ItemsFrom = out_.Items.size();
                place.LinesFrom = out_.Lines.size();
                // An old page's cells drop their first and last blocks' margins.
                TFlow cellFlow;
                // Each cell has a flow of its own: its floats and margins do not reach its
                // neighbours or the text around the table.
                cellFlow.Empty = quirks_;
                const int top = rowTop + cell.Border + cell.PaddingTop;
                const int contentWidth = std::max(widths[i] - CellExtras(cell), 1);
                const int bottom =
                    EndFlow(cellFlow, LayOutCellContent(cell, x + cell.Border + cell.PaddingLeft, contentWidth, top,
                                                        cellFlow)) +
                    (quirks_ ? 0 : cellFlow.PendingMargin);
                place.ItemsTo = out_.Items.size();
                place.LinesTo = out_.Lines.size();
                place.Height = bottom - top;
                rowHeight = std::max(rowHeight, place.Height + 2 * cell.Border + cell.PaddingTop + cell.PaddingBottom);
                places.push_back(place);
                x += widths[i] + table.Spacing;
            }
            // The second pass over the row: how far content moves down, and how tall fills and
            // frames are, depends on the tallest cell.
            x = x0 + table.Border + table.Spacing;
            for (size_t i = 0; i < places.size(); ++i) {
                const TCellPlace& place = places[i];
                const THtmlBox& cell = row.Children[i];
                int shift = 0;
                // This cannot be negative, as the row is at least as tall as this cell. In a row
                // of 60, paddings of 5 above and below and content of 20 spare 30: the middle
                // moves by 15, the bottom by 30.
                const int spare = rowHeight - 2 * cell.Border - cell.PaddingTop - cell.PaddingBottom - place.Height;
                if (cell.VAlign == THtmlVAlign::Middle) shift = spare / 2;
                if (cell.VAlign == THtmlVAlign::Bottom) shift = spare;
                // The range holds all that was laid out within the cell, nested tables and list
                // markers included. The lines move along, because a list item around the table
                // reads its marker's baseline from them.
                for (size_t k = place.ItemsFrom; k < place.ItemsTo; ++k) out_.Items[k].Top += shift;
                for (size_t k = place.LinesFrom; k < place.LinesTo; ++k) {
                    out_.Lines[k].Top += shift;
                    out_.Lines[k].Baseline += shift;
                }
                for (size_t at : {place.FillAt, place.FrameAt})
                    if (at != SIZE_MAX) SetBounds(out_.Items[at], x, rowTop, widths[i], rowHeight);
                x += widths[i] + table.Spacing;
            }
            rowTop += rowHeight + table.Spacing;
        }
        // rowTop already includes the spacing below the last row, so just the lower border is
        // missing.
        const int height = rowTop + table.Border - y;
        if (table.Background) SetBounds(out_.Items[backgroundAt], x0, y, tableWidth, height);
        if (table.Border > 0) SetBounds(out_.Items[frameAt], x0, y, tableWidth, height);
        AddMargin(flow, table.MarginBottom);
        return y + height;
    }

    // A cell's children: its border, padding and background are the table's to place.
    int LayOutCellContent(const THtmlBox& cell, int left, int width, int y, TFlow& flow) {
        for (const THtmlBox& child : cell.Children) y = LayOut(child, left, width, y, flow);
        return y;
    }

    // An item without a position; SetBounds gives it one when its size is known.
    static THtmlItem Box(THtmlItem::TKind kind, THtmlColor color, int thickness) {
        THtmlItem item;
        item.Kind = kind;
        item.Color = color;
        item.Thickness = thickness;
        return item;
    }

    static void SetBounds(THtmlItem& item, int left, int top, int width, int height) {
        item.Left = left;
        item.Top = top;
        item.Width = width;
        item.Height = height;
    }

    THtmlLayout& out_;
    // Indexed by font number, in step with the layout's Fonts.
    const std::vector<THtmlFontMetrics>& metrics_;
    THtmlMeasurer& measurer_;
    bool quirks_;
};

}  // namespace

// The first item in Items that has a link and covers the point wins; items without a link, such as
// fills, are passed over. The right and lower edges are outside: an item at 10 with width 5 covers
// 10 to 14.
int THtmlLayout::LinkAt(int x, int y) const {
    for (const THtmlItem& item : Items)
        if (item.Link >= 0 && x >= item.Left && x < item.Left + item.Width && y >= item.Top &&
            y < item.Top + item.Height)
            return item.Link;
    return -1;
}

THtmlLayout LayOutHtml(const THtmlDocument& document, int width, THtmlMeasurer& measurer,
                       const THtmlDefaults& defaults) {
    THtmlLayout layout;
    layout.Width = width;
    std::vector<THtmlFontMetrics> metrics;
    // This has to run before the engine does its work, which looks up fonts in the layout and
    // their metrics by number.
    THtmlBox root = BuildHtmlBoxes(document, measurer, defaults, layout, metrics);
    TLayoutEngine engine(layout, metrics, measurer, document.Quirks);
    // The root holds the body's margins. A page written for today's
    // browsers joins the first and last blocks' margins with them; an old
    // page without a document type drops those blocks' margins, as
    // browsers do for such pages.
    const int top = std::exchange(root.MarginTop, 0);
    // Both margins are taken off the root, or LayOut would count them again.
    const int bottom = std::exchange(root.MarginBottom, 0);
    TFlow page;
    page.Empty = document.Quirks;
    // A body margin of 8 and a first paragraph's 16 give 16 at the top here. With quirks the page
    // starts at y 8 instead and the paragraph's margin is dropped.
    page.PendingMargin = document.Quirks ? 0 : top;
    // The column is at least 1 wide even when the width passed in is 0 or less; layout.Width keeps
    // the value passed in.
    const int end = engine.EndFlow(page, engine.LayOut(root, 0, std::max(width, 1), document.Quirks ? top : 0, page));
    // The bottom goes the same way: a last margin of 16 and the body's 8 add 16, or 8 with quirks.
    layout.Height = end + (document.Quirks ? bottom : std::max(page.PendingMargin, bottom));
    return layout;
}
