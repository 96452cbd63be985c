// q73fit's commands: their names, what they take, and their help, as the user reads them.
// A new command is a new function and a row here.
#pragma once

#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"

namespace q73::cli {

// Holds the one table that says how a command's words are parsed, what its help shows and which
// function runs it. Each row is positional, in the order of CommandSpec: name, summary, required
// arguments, options, function, and leavesRecordAlone where it is set. ParseArguments depends on
// the details: an empty second string makes an option a flag, {} for the arguments makes a plain
// word an error, and a fourth value of true lets an option come more than once.
inline const std::vector<CommandSpec>& CommandTable() {
  // Built on the first call and kept until the program ends, so the reference, and pointers to its
  // rows, stay valid. The string_views own nothing: the texts of a new row must live as long as
  // the table, as string literals do; a temporary std::string would leave them dangling.
  static const std::vector<CommandSpec> commands = {
      {"import",
       "把 Sonavia 保存的 txt 参数文件转换成 dst_q73_parameters.hex",
       {"PARAMS"},
       {{"--template", "FILE", "模板 HEX 文件(默认:q73fit 旁边的 q73_parameters.hex)"},
        {"--output", "FILE", "输出的 HEX 文件(默认:q73fit 旁边的 dst_q73_parameters.hex)"}},
       RunImport},
      {"records", "显示导入时会用到的参数记录,不写任何文件", {"PARAMS"}, {}, RunRecords},
      {"burn",
       "用 flashloader.exe 把 HEX 文件烧录到助听器",
       {"HEX"},
       {{"--dry-run", "", "只显示会运行的程序和参数,不烧录"},
        {"--serial", "TEXT", "设备序列号,或扫描枪读到的 UDI 条码内容(GS1)"},
        {"--yes", "", "窗口会先询问的情况(例如空白模板)也照样烧录,备注里写明原因"}},
       RunBurn},
      {"check", "检查文件是不是有效的 Intel HEX 文件", {"HEX"}, {}, RunCheck},
      {"show",
       "显示 HEX 文件(或按 SHA-256 指定的已烧录内容)的六个存储区",
       {"HEX"},
       {{"--json", "", "输出一个 JSON 对象"}},
       RunShow},
      {"diff",
       "显示两个 HEX 文件的六个存储区中不同的字节",
       {"A", "B"},
       {{"--json", "", "输出一个 JSON 数组"}},
       RunDiff},
      {"history",
       "显示本机的烧录记录:每一次烧录",
       {},
       {{"--today", "", "只显示今天的"},
        {"--json", "", "每次烧录输出一行 JSON"},
        {"--all", "", "记录文件夹里所有计算机的记录,按时间排列"},
        {"--serial", "S", "只显示这个设备的烧录"}},
       RunHistory},
      {"device",
       "显示设备现在的参数(按烧录记录):最后一次成功烧录和它的六个存储区",
       {"SERIAL"},
       {{"--json", "", "输出一个 JSON 对象"},
        {"--diff", "HEX", "显示烧录这个 HEX 文件会改变设备里的哪些值"}},
       RunDevice},
      {"serial",
       "显示一段文字(手动输入的序列号或扫描枪发送的条码)读出的设备序列号、GTIN、批号和日期,"
       "或读不出的原因",
       {"TEXT"},
       {{"--json", "", "输出一个 JSON 对象"}},
       RunSerial},
      {"verify-record",
       "检查烧录记录:每一行都完整、链接得上(没有行被改动、插入或删除),每个文件都是一个工位的,"
       "没有烧录还留在日志里或记在别处",
       {},
       {{"--all", "", "检查记录文件夹里所有计算机的记录"},
        {"--head", "STATION=CHAIN",
         "同时检查以前记下的这个工位的一环还在它的记录里(可以发现末尾被删掉的行);可以给多次;"
         "只检查本机时可以只写链",
         true},
        {"--key", "STATION=FINGERPRINT",
         "这个工位的行只能由指纹是这个的公钥签名(纸上记下的指纹);可以给多次;"
         "只检查本机时可以只写指纹",
         true}},
       RunVerifyRecord,
       /*leavesRecordAlone=*/true},
      {"report",
       "生产记录报告:所选批号或期间在所有工位的烧录,先检查记录的链;默认写 HTML 到文档文件夹",
       {},
       {{"--lot", "L", "只要这个批号的烧录"},
        {"--gtin", "G", "只要这个产品(GTIN)的烧录"},
        {"--from", "DATE", "从这一天起(YYYY-MM-DD,各工位的当地日期)"},
        {"--to", "DATE", "到这一天为止(含这一天)"},
        {"--station", "NAME", "只要这个工位(计算机名)的烧录;可以给多次", true},
        {"--html", "FILE", "HTML 报告写到这个文件(默认:文档文件夹,按所选范围命名)"},
        {"--csv", "FILE", "同样的数字和行写成 CSV 文件"},
        {"--json", "", "同样的数字和行以一个 JSON 对象输出"}},
       RunReport,
       /*leavesRecordAlone=*/true},
      {"tool-hash",
       "显示文件的 SHA-256,即 Q73_Fit.ini 中 tool_sha256 认可一个 flashloader.exe 时要写的值",
       {"PATH"},
       {},
       RunToolHash},
  };
  return commands;
}

}  // namespace q73::cli
