/*
 * Brings the results of background jobs into App. drain_job_results runs at the start of a frame,
 * before anything is drawn, and hands each result to apply_job_result, which picks the handler by
 * type. Imports change the library or guide in memory first and then save, and their outcome goes
 * to both the status line and the provider form.
 */
#include "app/job_results.hpp"

#include "app/text_fill.hpp"
#include <limits>
#include <utility>

#include "model/guide_io.hpp"
#include "model/ids.hpp"
#include "model/orders.hpp"
#include "providers/guide_ops.hpp"

namespace morvane {
namespace {

// Status line and the provider form's message show the same text.
void show_provider_text(App& app, std::string text) {
    // Copied first, because the next line moves the text away.
    app.provider_form.message = text;
    app.status = std::move(text);
}

template <typename Item>
void append_with_ids(Library& library, std::vector<Item>& into, std::vector<Item>& items) {
    into.reserve(into.size() + items.size());
    for (Item& item : items) {
        // Whatever id the item came with is overwritten. A refresh thus gives a provider's items
        // new ids, and an old id kept elsewhere, as in an open RecordDialog, no longer finds its
        // channel.
        item.id = *take_next_id(library.next_id);  // room was checked before anything changed
        into.push_back(std::move(item));
    }
}

void apply_import(App& app, ImportResult imported) {
    const std::uint64_t id = imported.provider.id;
    // A provider deleted while its refresh ran stays deleted.
    if (app.deleted_provider_ids.contains(id)) return;
    Library& library = app.library;
    // Ids never wrap: an import that would pass the largest id changes nothing.
    const std::uint64_t needed = imported.channels.size() + imported.movies.size() + imported.series.size();
    // Subtracting from the maximum avoids an overflow that adding could cause. With two ids of
    // room, two items pass and three are refused. The check stands before the removal below, so a
    // refusal keeps the old content.
    if (std::numeric_limits<std::uint64_t>::max() - library.next_id < needed) {
        show_provider_text(app, "Could not import: the library has no ids left.");
        return;
    }
    // The old content goes before the new is added, so a refresh replaces it rather than doubling
    // it.
    remove_provider_content(library, id);
    // Copied for the closing message, as the provider itself is moved away below.
    const std::string name = imported.provider.name;
    bool replaced = false;
    for (Provider& provider : library.providers) {
        if (provider.id == id) {
            // Replaced in place, so a refreshed provider keeps its position in the list; a new one
            // goes to the end.
            provider = std::move(imported.provider);
            replaced = true;
            break;
        }
    }
    if (!replaced) library.providers.push_back(std::move(imported.provider));
    library.categories.insert(library.categories.end(), std::make_move_iterator(imported.categories.begin()),
                              std::make_move_iterator(imported.categories.end()));
    append_with_ids(library, library.channels, imported.channels);
    append_with_ids(library, library.movies, imported.movies);
    append_with_ids(library, library.series, imported.series);
    if (imported.guide) {
        // The guide is merged before save_app_library, whose rebuild of the index then covers the
        // new channels and the new programmes together.
        merge_guide(app.guide, std::move(*imported.guide));
        prune_guide(app.guide);
        (void)save_guide(app.guide);  // the merged guide stays in memory either way
    }
    const Status saved = save_app_library(app);
    if (!saved) {
        // The import is in memory, but the user must learn it is not on disk.
        show_provider_text(app, app.status);
        return;
    }
    show_provider_text(app, fill("{} imported: {}.", name, imported.summary));
}

void apply_guide_import(App& app, Guide imported) {
    // Counted before the move below empties the import.
    const std::size_t guide_channels = imported.programmes.size();
    merge_guide(app.guide, std::move(imported));
    prune_guide(app.guide);
    (void)save_guide(app.guide);
    // The library is unchanged and not saved here, so the index, the overlaps and the generation
    // are renewed by hand. A generation of 4 becomes 5, and the lowered names are then carried
    // from 4 to 5; that call relies on the increment just before it.
    app.guide_index = build_guide_index(app.library.channels, app.guide);
    app.guide_overlaps = {};
    ++app.guide_generation;
    // The channels, films and series are as they were: their lowered names still hold.
    carry_lowered_names(app.names, app.guide_generation - 1, app.guide_generation);
    // The first number counts the imported guide alone, the second the index built over the whole
    // merged guide.
    show_provider_text(app, fill("Guide imported for {} channels; {} of your channels matched.",
                                        guide_channels, app.guide_index.size()));
}

}  // namespace

void apply_job_result(App& app, JobResult result) {
    // Cleared for failures too, and for an import dropped because its provider was deleted, so the
    // spinner stops in each case.
    app.busy.reset();
    std::visit(
        [&app](auto&& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, job::Imported>) {
                if (message.result) {
                    apply_import(app, std::move(message.result).value());
                } else {
                    show_provider_text(app, message.result.error());
                }
            } else if constexpr (std::is_same_v<T, job::LoginTested>) {
                show_provider_text(app, message.result ? message.result.value() : message.result.error());
            } else if constexpr (std::is_same_v<T, job::GuideImported>) {
                if (message.result) {
                    apply_guide_import(app, std::move(message.result).value());
                } else {
                    show_provider_text(app, message.result.error());
                }
            } else {
                // Takes whatever type the branches above did not, so a new job type needs its own
                // branch before this one. A failure leaves episodes loaded earlier in place.
                if (message.result) {
                    // The size is read before the next line moves the list into the map, where it
                    // replaces any earlier list for the series.
                    app.status = fill("{} episodes loaded.", message.result.value().size());
                    app.episodes[message.series_id] = std::move(message.result).value();
                } else {
                    app.status = message.result.error();
                }
            }
        },
        result);
}

void drain_job_results(App& app) {
    while (auto result = app.job_rx.try_receive()) apply_job_result(app, std::move(*result));
}

}  // namespace morvane
