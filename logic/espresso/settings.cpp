/*
 * Restores the global settings to their defaults but keeps input_type.
 */
#include "logic/espresso/settings.h"

Espresso_settings esp_settings;

void reset_settings() {
    int input_type = esp_settings.input_type;
    esp_settings = Espresso_settings();
    esp_settings.input_type = input_type;
}
