#pragma once

#include <vector>

#include "gui/core/KmSizeF.h"

class GalleryWindow;
class KmGraphicsItem;

// What the gallery is made of, gathered before main runs: its sections (one source file each,
// each adding itself with a static GalleryRegistry::Registration) and the fixed states the
// window can be opened in (`--state NAME`). A new widget gets a section of its own without
// touching the others.
class GalleryRegistry {
public:
    // Builds a section's widgets into `area` (an empty item at the section's place, below its
    // heading), names every one of them, and returns the size they take.
    using Builder = KmSizeF (*)(GalleryWindow* gallery, KmGraphicsItem* area);
    // Puts the shown window into a state; false when it cannot (the state is then refused).
    using StateApplier = bool (*)(GalleryWindow* gallery);

    struct Section {
        // The object name prefix of the section ("buttons": "buttonsSection", "buttonsHeading").
        const char* name;
        // The heading shown above it.
        const wchar_t* heading;
        // Sections are shown in increasing order, the lower first.
        int order;
        Builder build;
    };

    struct State {
        const char* name;
        // One line for `--list-states`.
        const char* description;
        StateApplier apply;
    };

    // Adds a section and a state to the gallery; made as static objects by the sections.
    struct Registration {
        explicit Registration(const Section& section);
        explicit Registration(const State& state);
    };

    // The sections in their order.
    static std::vector<Section> sections();
    static const std::vector<State>& states();
    // The state named `name`, or null.
    static const State* state(const char* name);
};
