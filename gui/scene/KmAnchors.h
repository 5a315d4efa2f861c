#pragma once

#include <cstdint>

#include "gui/core/KmMap.h"
#include "gui/scene/KmItemChangeListener.h"

class KmGraphicsItem;

// One line of an item that anchors refer to: the item and which of its lines.
class KmAnchorLine {
public:
    enum Line : std::uint32_t {
        Invalid = 0,
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8,
        HCenter = 16,
        VCenter = 32,
        Baseline = 64,
        HorizontalMask = Left | Right | HCenter,
        VerticalMask = Top | Bottom | VCenter | Baseline,
    };

    KmAnchorLine() = default;
    KmAnchorLine(KmGraphicsItem* item, Line line) : m_item(item), m_line(line) {}

    KmGraphicsItem* item() const { return m_item; }
    Line line() const { return m_line; }

    friend bool operator==(const KmAnchorLine& a, const KmAnchorLine& b)
    {
        return a.m_item == b.m_item && a.m_line == b.m_line;
    }
    friend bool operator!=(const KmAnchorLine& a, const KmAnchorLine& b) { return !(a == b); }

private:
    KmGraphicsItem* m_item = nullptr;
    Line m_line = Invalid;
};

// Declarative layout of one item: its edges and centres follow lines of its parent or of
// siblings, or it fills or centres in one of them. The anchors change only their own item's
// x, y, width and height, through the item's ordinary setters, whenever a target or the
// item itself moves or resizes.
//
// Owned by the item (KmGraphicsItem::anchors). Targets are not owned: the anchors watch each
// target they refer to, and a target that is destroyed clears the lines that refer to it.
// Misuse is reported through KmDebugMessage with the owning item's name and leaves the
// previous configuration in effect.
class KmAnchors : public KmItemChangeListener {
public:
    enum Offset {
        LeftMargin = 0,
        RightMargin,
        TopMargin,
        BottomMargin,
        VerticalCenterOffset,
        HorizontalCenterOffset,
        BaselineOffset,
        Margins,
        OffsetCount,
    };

    explicit KmAnchors(KmGraphicsItem* item);
    ~KmAnchors() override;

    KmGraphicsItem* item() const { return m_item; }

    void setLeft(const KmAnchorLine& line);
    void setRight(const KmAnchorLine& line);
    void setHorizontalCenter(const KmAnchorLine& line);
    void setTop(const KmAnchorLine& line);
    void setBottom(const KmAnchorLine& line);
    void setVerticalCenter(const KmAnchorLine& line);
    void setBaseline(const KmAnchorLine& line);
    KmAnchorLine left() const { return m_lines[LeftIndex]; }
    KmAnchorLine right() const { return m_lines[RightIndex]; }
    KmAnchorLine top() const { return m_lines[TopIndex]; }
    KmAnchorLine bottom() const { return m_lines[BottomIndex]; }
    KmAnchorLine horizontalCenter() const { return m_lines[HCenterIndex]; }
    KmAnchorLine verticalCenter() const { return m_lines[VCenterIndex]; }
    KmAnchorLine baseline() const { return m_lines[BaselineIndex]; }

    // Drops every line, the fill and the centre-in, and stops watching their targets. The
    // item stays where it is; margins and offsets stay for the anchors set next.
    void clear();

    // A null item clears them.
    void setFill(KmGraphicsItem* item);
    void setCenterIn(KmGraphicsItem* item);
    KmGraphicsItem* fill() const { return m_fill; }
    KmGraphicsItem* centerIn() const { return m_centerIn; }

    void setLeftMargin(double value);
    void setRightMargin(double value);
    void setTopMargin(double value);
    void setBottomMargin(double value);
    void setHorizontalCenterOffset(double value);
    void setVerticalCenterOffset(double value);
    void setBaselineOffset(double value);
    // Sets each of the four margins that is 0 or still equal to the old `margins`.
    void setMargins(double value);
    double offset(Offset which) const { return m_offsets[which]; }
    double leftMargin() const { return m_offsets[LeftMargin]; }
    double rightMargin() const { return m_offsets[RightMargin]; }
    double topMargin() const { return m_offsets[TopMargin]; }
    double bottomMargin() const { return m_offsets[BottomMargin]; }
    double margins() const { return m_offsets[Margins]; }

    // The line bits currently set.
    std::uint32_t usedAnchors() const { return m_usedAnchors; }
    // How many lines, fills and centre-ins refer to `item`.
    int dependencyCount(KmGraphicsItem* item) const;

    void itemChanged(std::uint32_t mask, KmGraphicsItem* item, const KmVariant& newValue,
                     const KmVariant& oldValue) override;
    void attached(KmGraphicsItem* item) override;
    void detached(KmGraphicsItem* item) override;

private:
    enum LineIndex {
        LeftIndex = 0,
        RightIndex,
        TopIndex,
        BottomIndex,
        VCenterIndex,
        HCenterIndex,
        BaselineIndex,
        LineCount,
    };
    // Nesting counters of the guarded updates, two bits each.
    enum Guard {
        HorizontalGuard = 0,
        VerticalGuard,
        FillGuard,
        CenterInGuard,
        GuardCount,
    };

    void setLine(KmAnchorLine::Line which, const KmAnchorLine& target);
    void setOffset(Offset which, double value);
    bool checkTarget(KmAnchorLine::Line which, const KmAnchorLine& target) const;
    bool isParentOrSibling(const KmGraphicsItem* target) const;
    void addDependency(KmGraphicsItem* target);
    void removeDependency(KmGraphicsItem* target);
    void clearReferencesTo(KmGraphicsItem* target);

    void updateHorizontal();
    void updateVertical();
    void updateFill();
    void updateCenterIn();
    bool enterGuard(Guard guard, const char* loopMessage);
    void leaveGuard(Guard guard);
    void report(const char* text) const;

    double linePosition(const KmAnchorLine& line) const;
    double stretch(const KmAnchorLine& edge1, double offset1, const KmAnchorLine& edge2, double offset2,
                   bool horizontal, bool* ok) const;

    KmGraphicsItem* m_item;
    KmGraphicsItem* m_fill = nullptr;
    KmGraphicsItem* m_centerIn = nullptr;
    KmAnchorLine m_lines[LineCount];
    double m_offsets[OffsetCount] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t m_usedAnchors = 0;
    bool m_active = true;
    int m_guards[GuardCount] = {0, 0, 0, 0};
    // Setters of the item's geometry under way from an update here.
    int m_applying = 0;
    KmMap<KmGraphicsItem*, int> m_dependencies;
};
