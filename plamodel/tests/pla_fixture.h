// Reading PLA files in tests: a fresh design, pld.opt from the source tree,
// the fixtures under tests/fixtures, and compact views of what was read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"
#include "plamodel/tests/data_file_fixture.h"

// Base fixture for tests that read PLA text and check the resulting design. SetUp prepares the
// data path, the design settings and a new PinXref; Read() then drives PLA_IN over the given files
// and leaves its results in global lists. The static helpers turn those lists and equations into
// short strings that are easy to compare. TearDown frees the records, the reader and the globals
// before the base fixture cleans up.
class PlaTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        source_ = Source_dir();
        ReadFile::SetDataPath((source_ + "/data").c_str());
        ResetDesignSettings();
        PinXref = new PLCXREF;
    }
    void TearDown() override {
        DeleteDesignRecords();
        reader_.reset();
        // InputFiles is still null if the test never called Read(), and deleting null is harmless.
        delete InputFiles;
        InputFiles = nullptr;
        delete PinXref;
        PinXref = nullptr;
        DataFileTest::TearDown();
    }
    std::string Fixture(const std::string& name) { return source_ + "/plamodel/tests/fixtures/" + name; }

    // Reads the files as a driver does (stopping at the first error), then
    // closes the reading with the section end.
    void Read(const std::vector<std::string>& paths, int echo = 1) {
        reader_.reset(new PLA_IN);
        delete InputFiles;
        InputFiles = new STR_LIST;
        // All names are entered before the first file is read, so the list is complete even if
        // reading stops early.
        for (const std::string& p : paths) InputFiles->AddString(p.c_str());
        for (const std::string& p : paths) {
            // The count is only read, not cleared, so an error counted before Read() keeps even
            // the first file from being opened.
            if (MESSAGE::ErrorCount(-1)) break;
            // OpenPLA takes no path, so the current name has to be set before the call.
            CurrentInputFile = p;
            reader_->OpenPLA(echo);
            reader_->ReadPLA();
        }
        // Also runs after an early stop, so the section end is handled in that case too.
        reader_->ClosePLA(1);
    }
    // Reads a PLA text written into the temporary directory.
    void ReadText(const std::string& text) { Read({Write("t.pla", text)}); }

    void BuildRecords() {
        SignalRec::BuildSTRUCT(ILBList, ILBCount);
        SignalRec::BuildSTRUCT(OBList, OBCount);
    }

    // "name+suffix" of an entry, '/' in front when active low.
    static std::string Entry(IndexedSignalList* list, int i) {
        // An empty slot gives "-", which keeps the positions in Entries() aligned with the slot
        // numbers.
        if (!list || !list->GetSignalName(i)) return "-";
        return std::string(list->GetSignalPolarity(i) ? "" : "/") + list->GetSignalName(i) +
               LogicTypeSuffix(list->GetSignalType(i)) + "#" + std::to_string(list->GetSignalType(i));
    }
    static std::vector<std::string> Entries(IndexedSignalList* list, int count) {
        std::vector<std::string> v;
        // Slots count from 1, so slot i ends up at index i - 1 of the vector.
        for (int i = 1; i <= count; ++i) v.push_back(Entry(list, i));
        return v;
    }
    // An equation as "a*/b + c" over the input names; "/(...)" when active low.
    static std::string Eq(const Equation* e) {
        if (!e) return "null";
        std::string s;
        for (ORterm* t = e->GetFirstPT(); t; t = t->next) {
            if (!s.empty()) s += " + ";
            if (!t->cover) s += "~";
            const int* l = t->literals;
            // A negative count marks a term that is true without literals. It is tested before the
            // count is used as a loop limit.
            if (l && l[0] < 0) {
                s += "VCC";
                continue;
            }
            if (IntListCount(l) == 0) {
                s += "GND";
                continue;
            }
            for (int k = 1; k <= l[0]; ++k) {
                if (k > 1) s += "*";
                int v = l[k] < 0 ? -l[k] : l[k];
                s += std::string(l[k] < 0 ? "/" : "") + ILBList->GetSignalName(v) +
                     LogicTypeSuffix(ILBList->GetSignalType(v));
            }
        }
        return e->GetPolarity() ? s : "/(" + s + ")";
    }
    static std::string OutEq(const char* name, int type) {
        int slot = OBList ? OBList->FindSignal(name, type) : 0;
        // Slot 0 means the output was not found. "missing" thus differs from "null", which stands
        // for a known output without an equation.
        return slot ? Eq(OBEquations->GetEquation(slot)) : "missing";
    }
    static std::vector<std::string> Names(LinkedSignalList* list) {
        std::vector<std::string> v;
        for (SignalNode* n = list ? list->GetNextNode(nullptr) : nullptr; n; n = list->GetNextNode(n))
            v.push_back(std::string(n->signal->GetPolarity() == 0 ? "/" : "") + n->signal->GetName());
        return v;
    }
    static std::vector<std::string> Commands() {
        // Only the first CommandCount entries are in use; the table may be longer.
        return std::vector<std::string>(CommandTable.begin(), CommandTable.begin() + CommandCount);
    }
    static int Errors() { return MESSAGE::ErrorCount(-1); }

    std::string source_;
    // Kept after Read() so that a test can still query the reader, until the next Read() or
    // TearDown replaces or frees it.
    std::unique_ptr<PLA_IN> reader_;
};
