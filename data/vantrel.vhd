-- vantrel: what the post-synthesis model (.vh2) and the synthesis primitives
-- (rtlpkg.vhd) name beside VHDL's own declarations: the types std_ulogic
-- and std_logic (those of IEEE, so that a model connects to a testbench of
-- std_logic), the kinds of the synthesis primitives and the attributes that
-- steer synthesis. Analyse it into the library work before rtlpkg.vhd and
-- the model (see the README: "Simulating the post-synthesis model").
library ieee;
package vantrel is
  -- An alias of a type brings its literals and predefined operators along.
  alias std_ulogic is ieee.std_logic_1164.std_ulogic;
  alias std_logic is ieee.std_logic_1164.std_logic;
  alias std_ulogic_vector is ieee.std_logic_1164.std_ulogic_vector;
  alias std_logic_vector is ieee.std_logic_1164.std_logic_vector;
  alias x01z is ieee.std_logic_1164.x01z;

  -- The primitive kinds by position (the attribute atomic_rtl of a
  -- component names its kind): 0 to 28 the PLD primitives, 29 to 39 the
  -- FPGA family's cells, then an ordinary component and one that must not
  -- be instantiated. (VHDL keeps a type and an attribute of one name apart,
  -- so the type has a name of its own.)
  type atomic_rtl_kind is (
    dltch_rtl, dff_rtl, xdff_rtl, jkff_rtl, buf_rtl, bufoe_rtl, srl_rtl, srff_rtl,
    dsrff_rtl, dprff_rtl, dpcff_rtl, tff_rtl, mc_k77q65_rtl, mc_k77qp65_rtl, mc_k165_rtl, mc_k885_rtl,
    ir_k885_rtl, mc_k888_rtl, mc_k880_rtl, ir_k880_rtl, mc_k895_rtl, mc_k895_b_rtl, fb_k895_rtl, idff_rtl,
    xbuf_rtl, oebuf_rtl, dsrlch_rtl, tsrff_rtl, ir_k886_rtl, tg_pbc_rtl, tg_incell_rtl, tg_bicell_rtl,
    tg_ckcell_rtl, tg_frag_a_rtl, tg_frag_f_rtl, tg_frag_m_rtl, tg_frag_q_rtl, tg_lcell_rtl, tg_macro_rtl,
    tg_clkbuf_rtl, not_rtl, not_allowed);

  -- The attributes that synthesis looks up by name.
  attribute pin_numbers : string;
  attribute node_num : integer;
  attribute synthesis_off : boolean;
  attribute part_name : string;
  attribute order_code : string;
  attribute enum_encoding : string;
  attribute no_op : integer;
  attribute goal : integer;
  attribute dont_touch : boolean;
  attribute atomic_rtl : atomic_rtl_kind;
  -- The hierarchy attributes of devices.dat (section "hierarchy_atts").
  attribute opt_level : integer;
  attribute state_encoding : integer;
  attribute no_factor : integer;
  -- The other attributes that steer synthesis: on the device's nodes and
  -- logic blocks, the reserved pins, latches, and the FPGA path's registers,
  -- loads and pads. Synthesis gives "soft" the value '1' itself. ("force"
  -- is a reserved word of VHDL-2008 and cannot be declared.)
  attribute pin_avoid : string;
  attribute polarity : integer;
  attribute ff_type : integer;
  attribute soft : bit;
  attribute mcell : integer;
  attribute lab_force : string;
  attribute sum_split : integer;
  attribute no_latch : integer;
  attribute fixed_ff : integer;
  attribute max_load : integer;
  attribute pad_gen : integer;
  attribute buffer_gen : integer;
end vantrel;
