// The package pin table: maps the device's pin numbers to the package's pin
// labels and back, and knows which package pins are supply (VCC), ground
// (GND) or not connected (NC). It is loaded from the PINXREF option of the
// device's section of pld.opt when the design names a package; without a
// table every pin label is the pin number in decimal.
#pragma once

#include <string>
#include <vector>

class PLCXREF {
public:
    // No table, room for 100 names in each power list, report type "DEFAULT".
    PLCXREF();
    PLCXREF(const PLCXREF&) = delete;
    PLCXREF& operator=(const PLCXREF&) = delete;

    // Loads the table of DeviceName and DesignPackage from pld.opt (nothing
    // when either is unset). A PINXREF line with pin count 0 takes pinCount.
    // The open PLA file is left where it was.
    void ReadPinXref(int pinCount);
    int XrefTableFound() const { return count_ > 0 ? 1 : 0; }
    // The table's pin count, or PinCount without a table.
    int GetMaxPin() const;
    // The label of pin n, or n in decimal (without a table, for a pin above
    // PinCount or without a label). Valid until the next call.
    const char* GetPlcStr(int n);
    // Without a table the decimal value of the label; with one the highest pin
    // whose label equals it exactly (case counts), 0 when none.
    int GetPlcIdx(const char* label) const;
    int isVCC(const char* name) const;
    int isGND(const char* name) const;
    int isNC(const char* name) const;
    // The drawing style of the placement report ("PLCC" or another word).
    const char* GetReportType() const { return reportType_.c_str(); }

private:
    void Clear();
    void ReadEntry(const std::string& entry);

    int count_;
    int capacity_;
    std::string numberText_;
    std::string reportType_;
    std::vector<std::string> labels_;  // by pin number 0..count; "" for none
    std::vector<std::string> vccNames_;
    std::vector<std::string> gndNames_;
    std::vector<std::string> ncNames_;
};

// The package pin table of the run; each program's driver creates it before
// reading the PLA file.
extern PLCXREF* PinXref;
