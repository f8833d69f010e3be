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
    // Only values the user set count as stored: the schema's defaults (installed on many
    // machines that do not run GNOME) are libinput's own, and another desktop's settings may
    // be the ones that apply. A key of an unexpected type (an old or overridden schema) is
    // left out rather than read, which GLib would report as a critical error.
    const auto userValue = [&](const char* key, const char* type) -> GVariant* {
        if (!g_settings_schema_has_key(schema.get(), key)) return nullptr;
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema.get(), key);
        const bool typed =
            g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey),
                                 G_VARIANT_TYPE(type));
        g_settings_schema_key_unref(schemaKey);
        return typed ? g_settings_get_user_value(settings.get(), key) : nullptr;
    };
    SystemLibinputSettings result;
    bool stored = false;
    if (GVariant* speed = userValue("speed", "d")) {
        const double value = g_variant_get_double(speed);
        g_variant_unref(speed);
        if (!std::isnan(value)) result.speed = std::clamp(value, -1.0, 1.0);
        stored = true;
    }
    if (GVariant* profile = userValue("accel-profile", "s")) {
        // 'default' and anything mutter does not know are libinput's default, adaptive.
        if (std::string(g_variant_get_string(profile, nullptr)) == "flat") result.profile = "flat";
        g_variant_unref(profile);
        stored = true;
    }
    if (!stored) {
        *whyNot = std::string("GSettings ") + kMouseSchema + " holds no speed or accel-profile of the user";
        return std::nullopt;
    }
    return result;
}

}  // namespace travik::detail
