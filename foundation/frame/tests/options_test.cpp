// The command-line scanner: option letters, values, consumed arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame/options.h"
#include "foundation/frame/report.h"

namespace {

// Scans "prog" followed by the words; returns the first input name or "".
std::string scan(std::vector<const char*> words, Argument_record* record = nullptr) {
    Reset_options();
    words.insert(words.begin(), "vhsyn");
    const char* first = Scan_command_line(static_cast<int>(words.size()), const_cast<char**>(words.data()), record);
    return first ? first : "";
}

}  // namespace

TEST(Options, Letters) {
    struct Case {
        const char* arg;
        int letter;
        const char* rest;
    } cases[] = {
        {"-a", 'a', ""},
        {"-A", 'a', ""},
        {"-%a", 'A', ""},
        {"-%sim", 'S', "im"},
        {"-ws5", 'w', "s5"},
        {"/home/u/top", 0, nullptr},
        {"top", 0, nullptr},
        {"-", 0, nullptr},
        {"-%", 0, nullptr},
        {"+x", 0, nullptr},
        {"-%wpipe7", 'W', "pipe7"},
        {"-%1", '1', ""},
    };
    for (const Case& c : cases) {
        const char* rest = nullptr;
        EXPECT_EQ(Option_letter(c.arg, &rest), c.letter) << c.arg;
        if (c.rest) {
            EXPECT_STREQ(rest, c.rest) << c.arg;
        }
    }
}

TEST(Options, InputNames) {
    EXPECT_EQ(scan({"top.vhd", "second"}), "top.vhd");
    EXPECT_EQ(scan({"/home/u/top"}), "/home/u/top");  // '/' starts a path, not an option
    EXPECT_EQ(scan({"./a", "b"}), "./a");
    EXPECT_EQ(scan({"+x", "_y", "$z", "9top"}), "9top");  // neither name nor option: skipped
    EXPECT_EQ(scan({}), "");
}

TEST(Options, ValuesAndConsumedArguments) {
    // -d with a separate device name consumes it; attached works the same.
    EXPECT_EQ(scan({"-d", "c22v10", "top"}), "top");
    EXPECT_STREQ(Opt_device_name, "c22v10");
    EXPECT_EQ(Opt_request, 1);
    EXPECT_EQ(scan({"-dc22v10", "top"}), "top");
    EXPECT_STREQ(Opt_device_name, "c22v10");
    // An option word is never taken as a value.
    EXPECT_EQ(scan({"-d", "-q", "top"}), "top");
    EXPECT_EQ(Opt_device_name, nullptr);
    EXPECT_EQ(Quiet_level, 1);
    EXPECT_EQ(scan({"-p", "plcc28"}), "");
    EXPECT_STREQ(Opt_package_name, "plcc28");
    // Limits.
    EXPECT_EQ(scan({"-e5"}), "");
    EXPECT_EQ(Error_limit, 5);
    EXPECT_EQ(scan({"-e", "7", "top"}), "top");
    EXPECT_EQ(Error_limit, 7);
    EXPECT_EQ(scan({"-ex", "top"}), "top");
    EXPECT_EQ(Error_limit, 10);
    EXPECT_EQ(scan({"-w50"}), "");
    EXPECT_EQ(Warning_limit, 50);
    // A number beyond the range of the counts is the largest limit, never a
    // negative one that the first error would exceed.
    EXPECT_EQ(scan({"-e99999999999999999999", "-w", "4294967297"}), "");
    EXPECT_EQ(Error_limit, 2147483647);
    EXPECT_EQ(Warning_limit, 2147483647);
    // -ws with a separate number consumes the number it used.
    EXPECT_EQ(scan({"-ws", "5", "top"}), "top");
    EXPECT_EQ(Warning_count, 5);
    EXPECT_EQ(Warning_limit, 100);
    EXPECT_EQ(scan({"-ws3", "top"}), "top");
    EXPECT_EQ(Warning_count, 3);
    EXPECT_EQ(scan({"-ws", "top"}), "top");
    EXPECT_EQ(Warning_count, 0);
    // -v: attached or next; negative gives 0.
    EXPECT_EQ(scan({"-v", "7", "top"}), "top");
    EXPECT_EQ(Opt_v_value, 7);
    EXPECT_EQ(scan({"-v-3"}), "");
    EXPECT_EQ(Opt_v_value, 0);
    EXPECT_EQ(scan({"-v"}), "");
    EXPECT_EQ(Opt_v_value, 0);
    // -l and -r ask for a request; -%b and -%l take a value that nothing reads.
    for (const char* request : {"-l", "-r", "-R"}) {
        EXPECT_EQ(scan({request, "top"}), "top") << request;
        EXPECT_EQ(Opt_request, 1) << request;
    }
    EXPECT_EQ(scan({"-%l", "value", "top"}), "top");
    EXPECT_EQ(scan({"-%b", "value", "top"}), "top");
    EXPECT_EQ(scan({"-%bvalue", "top"}), "top");
    EXPECT_EQ(Opt_request, 0);
    // -s takes one more argument after an attached value.
    EXPECT_EQ(scan({"-sx", "skipped", "top"}), "top");
    EXPECT_EQ(Opt_s_flag, 1);
    EXPECT_EQ(scan({"-s", "one", "top"}), "top");
}

TEST(Options, Switches) {
    scan({"-%c", "-C", "-cse3", "-%sim", "-fl", "-fu", "-o5", "-q2", "-t7", "-%m", "-%d", "-%v", "-A", "-%a"});
    EXPECT_EQ(Opt_vhdl_model, 1);
    EXPECT_EQ(Opt_cse_level, 3);
    EXPECT_EQ(Opt_sim, 1);
    EXPECT_EQ(Opt_fl_value, 1);
    EXPECT_EQ(Opt_fu_mode, 0);
    EXPECT_EQ(Opt_level, 5);
    EXPECT_EQ(Quiet_level, 2);
    EXPECT_EQ(Progress_on, 0);
    EXPECT_EQ(Opt_t_value, 7);
    EXPECT_EQ(Log_level, 1);
    EXPECT_EQ(Opt_debug_flag, 1);
    EXPECT_EQ(Opt_banner, 1);
    EXPECT_EQ(Opt_a_flag, 1);
    EXPECT_EQ(Opt_big_a_flag, 1);

    scan({"-C", "-cs", "-CSE", "-fuz", "-fl12", "-ff", "-fn", "-%m3", "-oX", "-%sIM"});
    EXPECT_EQ(Opt_vhdl_model, 0);
    EXPECT_EQ(Opt_cse_level, 1);
    EXPECT_EQ(Opt_fu_mode, 2);
    EXPECT_EQ(Opt_fl_value, 12);
    EXPECT_EQ(Opt_ff, 1);
    EXPECT_EQ(Opt_fn, 1);
    EXPECT_EQ(Log_level, 3);
    EXPECT_EQ(Opt_level, 2);
    EXPECT_EQ(Opt_sim, 1);

    scan({"-xor2"});
    EXPECT_EQ(Opt_xor_mode, 2);
    scan({"-xorn", "-x"});
    EXPECT_EQ(Opt_xor_mode, 1);
    EXPECT_EQ(Opt_xor_n, 1);
    EXPECT_EQ(Opt_x_flag, 0);
    scan({"-xq"});
    EXPECT_EQ(Opt_x_flag, 1);
    EXPECT_EQ(Opt_xor_mode, 0);

    scan({"-yb", "-ye4", "-ygc", "-yl", "-ym0", "-yp", "-yt", "-yv"});
    EXPECT_EQ(Opt_yb, 0);
    EXPECT_EQ(Opt_ye, 4);
    EXPECT_EQ(Opt_yg, 2);
    EXPECT_EQ(Opt_yl, 1);
    EXPECT_EQ(Opt_ym, 13);
    EXPECT_EQ(Opt_yp, 0);
    EXPECT_EQ(Opt_yt, 1);
    EXPECT_EQ(Opt_yv, 1);
    scan({"-ym20", "-yv3", "-yga", "-ye"});
    EXPECT_EQ(Opt_ym, 20);
    EXPECT_EQ(Opt_yv, 3);
    EXPECT_EQ(Opt_yg, 1);
    EXPECT_EQ(Opt_ye, -1);
}

TEST(Options, LibraryPaths) {
    std::vector<std::string> words;
    for (int i = 0; i < 22; i++) words.push_back("-ilib" + std::to_string(i));
    std::vector<const char*> args;
    args.push_back("-i");
    for (const std::string& w : words) args.push_back(w.c_str());
    scan(args);
    ASSERT_EQ(Opt_library_path_count, 20);
    EXPECT_STREQ(Opt_library_paths[0], "lib0");
    EXPECT_STREQ(Opt_library_paths[19], "lib19");
}

TEST(Options, ArgumentRecord) {
    Argument_record r;
    scan({"-q", "-aone", "a.vhd", "-e", "3", "b.vhd", "-b", "c.vhd"}, &r);
    ASSERT_EQ(r.input_count(), 3);
    const char* out[Argument_record::max_options + 3];
    std::vector<std::string> got;
    int n = r.arguments_for(1, out);
    for (int i = 0; i < n; i++) got.push_back(out[i]);
    EXPECT_EQ(got, (std::vector<std::string>{"-q", "-e", "3", "-aone", "b.vhd"}));
    EXPECT_EQ(out[n], nullptr);
    n = r.arguments_for(2, out);
    EXPECT_STREQ(out[n - 1], "c.vhd");
    EXPECT_STREQ(out[n - 2], "3");
}
