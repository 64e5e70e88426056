// data/vhdl.msg holds a fitting text for every message code of the design model.
#include <gtest/gtest.h>

#include "design/aong.h"
#include "design/arch.h"
#include "design/assoc_list.h"
#include "design/config_patterns.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/modgen.h"
#include "design/port_map.h"
#include "design/typecheck.h"
#include "tests/support/msg_file_check.h"

TEST(DesignMessageFile, EveryRegisteredCodeHasAFittingText) {
    Register_design_classes();
    ASSERT_NE(Ports_E1820.code(), nullptr);    // links the ports module, which registers E1820
    ASSERT_NE(Type_E600.code(), nullptr);      // and the type-checking module
    ASSERT_NE(Assoc_E47.code(), nullptr);      // and the association lists
    ASSERT_NE(Assoc_E419.code(), nullptr);     // and their binding
    ASSERT_NE(Port_map_E475.code(), nullptr);  // and the instances
    ASSERT_NE(Unit_E360.code(), nullptr);      // and the library loader
    ASSERT_NE(Config_W486.code(), nullptr);    // and the configuration rules
    ASSERT_NE(Arch_E85.code(), nullptr);       // and the architectures
    ASSERT_NE(Aong_E504.code(), nullptr);      // and the state machines
    ASSERT_NE(Modgen_W522.code(), nullptr);    // and the shared operator modules
    for (const char* code :
         {"E9",   "E35",  "E43",  "E44",  "E93",  "E102", "E152", "E13",  "W45",   "E66",   "E77",  "E80",  "E103",
          "E127", "E128", "E130", "E147", "E148", "E167", "E12",  "E33",  "E52",   "E1812", "E87",  "E88",  "E89",
          "E94",  "E98",  "E101", "E110", "E129", "E157", "E161", "W163", "E400",  "E71",   "E74",  "E99",  "E100",
          "E104", "E111", "E119", "E120", "E126", "E137", "W156", "E158", "E1820", "E600",  "E601", "E602", "E603",
          "E608", "E609", "E615", "E617", "E618", "E619", "E623", "E624", "E47",   "E51",   "E61",  "E70",  "E78",
          "E79",  "E117", "E122", "E123", "E131", "E132", "E133", "E139", "E150",  "E141",  "E419", "E426", "E441",
          "E456", "E475", "E360", "E361", "W486", "E750", "E751", "E753", "E85",   "E504",  "W522"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}
