/*
 * Keeps two process-wide lists, which Registration objects fill during static initialisation and
 * the window and command line read afterwards. Sections are handed out as a sorted copy, states by
 * reference in registration order. A looked-up state is a pointer into the live list, valid only
 * while no further state is added.
 */
#include "tools/gallery/GalleryRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

// Function statics, so that registrations from any source file's static initialisation find
// the lists made, whatever order the files are initialised in.
std::vector<GalleryRegistry::Section>& sectionList()
{
    static std::vector<GalleryRegistry::Section> list;
    return list;
}

std::vector<GalleryRegistry::State>& stateList()
{
    static std::vector<GalleryRegistry::State> list;
    return list;
}

} // namespace

GalleryRegistry::Registration::Registration(const Section& section)
{
    sectionList().push_back(section);
}

GalleryRegistry::Registration::Registration(const State& state)
{
    stateList().push_back(state);
}

std::vector<GalleryRegistry::Section> GalleryRegistry::sections()
{
    std::vector<Section> sorted = sectionList();
    // Stable, so sections with equal order keep the order in which they registered.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Section& a, const Section& b) { return a.order < b.order; });
    return sorted;
}

const std::vector<GalleryRegistry::State>& GalleryRegistry::states()
{
    return stateList();
}

const GalleryRegistry::State* GalleryRegistry::state(const char* name)
{
    if (!name)
        return nullptr;
    for (const State& state : stateList()) {
        if (std::strcmp(state.name, name) == 0)
            return &state;
    }
    return nullptr;
}
