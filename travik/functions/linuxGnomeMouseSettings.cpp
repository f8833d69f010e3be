#include "travik/functions/linuxGnomeMouseSettingsPrivate.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace travik::detail {

namespace {

const char kMouseSchema[] = "org.gnome.desktop.peripherals.mouse";

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

std::optional<SystemLibinputSettings> gnomeMouseSettings(std::string* whyNot) {
    // g_settings_new aborts the process on a missing schema: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
    std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        source ? g_settings_schema_source_lookup(source, kMouseSchema, TRUE) : nullptr);
    if (!schema) {
        *whyNot = std::string("GSettings schema ") + kMouseSchema + " not installed";
        return std::nullopt;
    }
    std::unique_ptr<GSettings, ObjectUnref> settings(
        g_settings_new_full(schema.get(), nullptr, nullptr));
    SystemLibinputSettings result;
    if (g_settings_schema_has_key(schema.get(), "speed")) {
        const double speed = g_settings_get_double(settings.get(), "speed");
        if (!std::isnan(speed)) result.speed = std::clamp(speed, -1.0, 1.0);
    }
    if (g_settings_schema_has_key(schema.get(), "accel-profile")) {
        gchar* profile = g_settings_get_string(settings.get(), "accel-profile");
        // 'default' and anything mutter does not know are libinput's default, adaptive.
        if (profile && std::string(profile) == "flat") result.profile = "flat";
        g_free(profile);
    }
    return result;
}

}  // namespace travik::detail
