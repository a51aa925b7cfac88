#pragma once
// The Providers page: the add-provider form, the guide-only form, the provider list, the help links.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/app.hpp"
#include "common/result.hpp"

namespace morvane {

// The help links' pages: a collection of free playlists and a project listing free guide sources.
inline constexpr const char* free_m3u_list_address = "https://github.com/iptv-org/iptv";
inline constexpr const char* free_epg_list_address = "https://github.com/iptv-org/epg";

// --- what the page decides ---

// A new provider from the form: texts trimmed (the password as typed), no id, enabled. A blank
// name becomes "Playlist", or the trimmed server address for Xtream Codes.
Provider provider_from_form(const ProviderForm& form);
// " Import ": the provider to import (still without an id), or the message of the failed check.
Result<Provider> import_check(const ProviderForm& form);
// " Import guide ": the trimmed guide address, or the message.
Result<std::string> guide_import_check(const ProviderForm& form);

// "Xtream Codes", "Stalker portal", "M3U playlist".
std::string_view provider_kind_name(ProviderKind kind);
// A card's second line: "{kind}  •  {n} channels  •  last update {local time or never}".
std::string provider_status_text(const Provider& provider, std::size_t channel_count);
// Library channels per provider id, counted again only when the library changed.
const std::unordered_map<std::uint64_t, std::size_t>& provider_channel_counts(App& app);

// --- the page ---

// The two columns. Test login, Import, Import guide and Refresh fill pending_job (disabled while
// busy); Delete acts itself once the list is drawn.
void providers_page(App& app, bool busy, std::optional<PendingJob>& pending_job);

void add_provider_column(App& app, bool busy, std::optional<PendingJob>& pending_job);
void provider_kind_choice(ProviderForm& form);
void provider_form_fields(App& app);
void playlist_field(App& app);
void provider_form_actions(App& app, bool busy, std::optional<PendingJob>& pending_job);
void provider_form_buttons(App& app, std::optional<PendingJob>& pending_job);
void guide_only_form(App& app, bool busy, std::optional<PendingJob>& pending_job);
void guide_import_button(ProviderForm& form, bool busy, std::optional<PendingJob>& pending_job);

// The provider list at its narrowest, so a card's text keeps room beside its two buttons, and the
// page with the form's 470 and the gap of 6: a narrower page area scrolls sideways.
inline constexpr float kProviderListMinWidth = 330.0f;
inline constexpr float kProvidersPageMinWidth = 470.0f + 6.0f + kProviderListMinWidth;

// The right column, `width` wide: "Your providers" and one card per provider.
void provider_list(float width, App& app, bool busy, std::optional<PendingJob>& pending_job);
void provider_card(const Provider& provider, std::size_t channel_count, bool busy,
                   std::optional<PendingJob>& pending_job, std::optional<std::uint64_t>& delete_request);
void provider_status_line(const Provider& provider, std::size_t channel_count);
void refresh_provider_button(const Provider& provider, bool busy, std::optional<PendingJob>& pending_job);

// "Free M3U List" and "Free EPG List" fill web_link.
void provider_help_links(std::optional<std::string>& web_link);

}  // namespace morvane
