/*
 * Answers file number and file name queries from one shared record, falling back to 0 or null
 * while no name table is set.
 */
#include "design/source_position.h"

#include "foundation/store/source_names.h"

static Design_sources sources;

Design_sources& The_design_sources() { return sources; }

void Reset_design_sources() { sources = Design_sources(); }

int Current_file_number() {
    if (!sources.names || sources.names->current < 0) return 0;
    return sources.names->current;
}

const char* Source_file_name(int file_number) {
    return sources.names ? sources.names->file_name(file_number) : nullptr;
}
