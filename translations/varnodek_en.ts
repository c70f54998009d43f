<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BatteryChart</name>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>Resistance (mΩ)</translation>
    </message>
    <message>
        <source>容量 (mAh)</source>
        <translation>Capacity (mAh)</translation>
    </message>
</context>
<context>
    <name>BatteryPackDialog</name>
    <message>
        <source>组包（电池档案）</source>
        <translation>Pack building (battery records)</translation>
    </message>
    <message>
        <source>电池</source>
        <translation>Batteries</translation>
    </message>
    <message>
        <source>按筛选条件从电池档案中选取</source>
        <translation>Chosen from the battery records by the filter</translation>
    </message>
    <message>
        <source>库存</source>
        <translation>In stock</translation>
    </message>
    <message>
        <source>已测</source>
        <translation>Tested</translation>
    </message>
    <message>
        <source>库存和已测</source>
        <translation>In stock and tested</translation>
    </message>
    <message>
        <source>全部等级</source>
        <translation>All grades</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>状态、等级、型号</source>
        <translation>State, grade, model</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>any</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>内阻</source>
        <translation>R</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>Ranges</translation>
    </message>
    <message>
        <source>组包方式</source>
        <translation>How to build</translation>
    </message>
    <message>
        <source>串联 × 并联</source>
        <translation>Series × parallel</translation>
    </message>
    <message>
        <source>按权重</source>
        <translation>By weight</translation>
    </message>
    <message>
        <source>容量优先，再内阻</source>
        <translation>Capacity first, then R</translation>
    </message>
    <message>
        <source>容量差在目标中所占的权重；其余为内阻差</source>
        <translation>The capacity spread's weight in the objective; the rest is the resistance spread</translation>
    </message>
    <message>
        <source>容量权重</source>
        <translation>Capacity weight</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Objective</translation>
    </message>
    <message>
        <source>单节内阻上限</source>
        <translation>Cell R at most</translation>
    </message>
    <message>
        <source>组内电压差上限</source>
        <translation>Group voltage spread at most</translation>
    </message>
    <message>
        <source>限制</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>生成</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>保存组包</source>
        <translation>Keep pack</translation>
    </message>
    <message>
        <source>打印排布图</source>
        <translation>Print map</translation>
    </message>
    <message>
        <source>排布图PDF</source>
        <translation>Map PDF</translation>
    </message>
    <message>
        <source>打开组包</source>
        <translation>Open pack</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>排布图已送往打印机。</source>
        <translation>The placement map went to the printer.</translation>
    </message>
    <message>
        <source>组包编号应为 P-0001 这样的形式。</source>
        <translation>A pack ID looks like P-0001.</translation>
    </message>
    <message>
        <source>排布图</source>
        <translation>Placement map</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>并联内阻(mΩ)</source>
        <translation>Parallel R (mΩ)</translation>
    </message>
    <message>
        <source>容量和(mAh)</source>
        <translation>Σ capacity (mAh)</translation>
    </message>
    <message>
        <source>平均电压(V)</source>
        <translation>Mean V (V)</translation>
    </message>
    <message>
        <source>电压差(mV)</source>
        <translation>V spread (mV)</translation>
    </message>
    <message>
        <source>各组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>按换上后的容量差和内阻差排列备用电池</source>
        <translation>Ranks the spares by the capacity and resistance spreads the pack has with each</translation>
    </message>
    <message>
        <source>换上选中的备用电池</source>
        <translation>Put the chosen spare in</translation>
    </message>
    <message>
        <source>取出</source>
        <translation>Take out</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>容量(mAh)</source>
        <translation>Capacity (mAh)</translation>
    </message>
    <message>
        <source>容量差(%)</source>
        <translation>Capacity spread (%)</translation>
    </message>
    <message>
        <source>内阻差(%)</source>
        <translation>R spread (%)</translation>
    </message>
    <message>
        <source>组内电压差(mV)</source>
        <translation>Group V spread (mV)</translation>
    </message>
    <message>
        <source>电池档案中选中的 %1 节电池</source>
        <translation>The %1 cells chosen in the battery records</translation>
    </message>
    <message>
        <source>测量记录不可用：无法读取电池档案。</source>
        <translation>The measurement log is not available: the battery records cannot be read.</translation>
    </message>
    <message>
        <source>读取电池档案失败：%1</source>
        <translation>Reading the battery records failed: %1</translation>
    </message>
    <message>
        <source>%1S%2P：从 %3 节电池中选用 %4 节，%5 节备用。</source>
        <translation>%1S%2P: %4 of %3 cells used, %5 spares.</translation>
    </message>
    <message>
        <source>组间容量差 %1 mAh（%2%），下界 %3 mAh，距下界 %4 mAh；每组理想容量 %5 mAh。</source>
        <translation>Capacity spread between groups %1 mAh (%2%), lower bound %3 mAh, %4 mAh above it; the ideal group holds %5 mAh.</translation>
    </message>
    <message>
        <source>组间并联内阻差 %1 mΩ（%2%），下界 %3 mΩ，距下界 %4 mΩ。</source>
        <translation>Parallel R spread between groups %1 mΩ (%2%), lower bound %3 mΩ, %4 mΩ above it.</translation>
    </message>
    <message>
        <source>蛇形分配：容量差 %1%，内阻差 %2%。</source>
        <translation>Serpentine dealing: capacity spread %1%, R spread %2%.</translation>
    </message>
    <message>
        <source>蛇形分配：内阻差 %1 mΩ。</source>
        <translation>Serpentine dealing: R spread %1 mΩ.</translation>
    </message>
    <message>
        <source>各组电压差都在上限内。</source>
        <translation>Every group's voltage spread is within the limit.</translation>
    </message>
    <message>
        <source>有的组电压差超过上限，无法通过交换满足。</source>
        <translation>Some groups' voltage spread is over the limit; no exchange could mend it.</translation>
    </message>
    <message>
        <source>已试过所有分组：没有更好的。</source>
        <translation>Every grouping was tried: none is better.</translation>
    </message>
    <message>
        <source>未使用：%1 个编号无档案，%2 节未测内阻电压，%3 节已在电池组中，%4 节已报废%5。</source>
        <translation>Not used: %1 IDs without a record, %2 cells without R and V, %3 in a pack already, %4 scrapped%5.</translation>
    </message>
    <message>
        <source>；筛选结果超过 %1 节，只读取了前 %1 节</source>
        <translation>; the filter matched more than %1 cells, only the first %1 were read</translation>
    </message>
    <message>
        <source>尚未保存：按“保存组包”保存到电池档案。</source>
        <translation>Not kept yet: “Keep pack” keeps it in the battery records.</translation>
    </message>
    <message>
        <source>组包 %1</source>
        <translation>Pack %1</translation>
    </message>
    <message>
        <source>保存组包失败：%1</source>
        <translation>Keeping the pack failed: %1</translation>
    </message>
    <message>
        <source>已保存为 %1：其中的电池状态为已组包。</source>
        <translation>Kept as %1: its cells are now in a pack.</translation>
    </message>
    <message>
        <source>读取组包失败：%1</source>
        <translation>Reading the pack failed: %1</translation>
    </message>
    <message>
        <source>没有组包 %1。</source>
        <translation>There is no pack %1.</translation>
    </message>
    <message>
        <source>组包 %1：%2S%3P，%4 节电池，保存于 %5。</source>
        <translation>Pack %1: %2S%3P, %4 cells, kept on %5.</translation>
    </message>
    <message>
        <source>组间容量差 %1 mAh（%2%），组间并联内阻差 %3 mΩ（%4%）：按电池档案中的现值。</source>
        <translation>Capacity spread between groups %1 mAh (%2%), parallel R spread %3 mΩ (%4%): by the records' values now.</translation>
    </message>
    <message>
        <source>组间并联内阻差 %1 mΩ（%2%）：按电池档案中的现值。</source>
        <translation>Parallel R spread between groups %1 mΩ (%2%): by the records' values now.</translation>
    </message>
    <message>
        <source>有的位置已取出电池，尚未换上。</source>
        <translation>Some places were emptied and not filled again.</translation>
    </message>
    <message>
        <source>先保存或打开一个组包。</source>
        <translation>Keep or open a pack first.</translation>
    </message>
    <message>
        <source>%1 节备用电池可换上 %2，最好的在最前；%3 节不能用。</source>
        <translation>%1 spares can replace %2, the best first; %3 cannot.</translation>
    </message>
    <message>
        <source>先按“替换”并选中一节备用电池。</source>
        <translation>Press “Replace” and choose a spare first.</translation>
    </message>
    <message>
        <source>替换失败：%1</source>
        <translation>Replacing failed: %1</translation>
    </message>
    <message>
        <source>%1 已取出，%2 已换上。</source>
        <translation>%1 taken out, %2 put in.</translation>
    </message>
    <message>
        <source>取出失败：%1</source>
        <translation>Taking out failed: %1</translation>
    </message>
    <message>
        <source>%1 已取出。</source>
        <translation>%1 taken out.</translation>
    </message>
    <message>
        <source>组包 %1 排布图（%2）</source>
        <translation>Pack %1 placement map (%2)</translation>
    </message>
    <message>
        <source>组包排布图（%1，未保存）</source>
        <translation>Pack placement map (%1, not kept)</translation>
    </message>
    <message>
        <source>没有可打印的排布图：请先生成或打开组包。</source>
        <translation>There is no placement map to print: build or open a pack first.</translation>
    </message>
    <message>
        <source>无法开始打印。</source>
        <translation>Printing could not begin.</translation>
    </message>
    <message>
        <source>没有可导出的排布图：请先生成或打开组包。</source>
        <translation>There is no placement map to export: build or open a pack first.</translation>
    </message>
    <message>
        <source>打印标签...</source>
        <translation>Print labels...</translation>
    </message>
    <message>
        <source>没有可打印标签的组包：请先保存或打开组包。</source>
        <translation>No pack to print labels for: keep or open a pack first.</translation>
    </message>
    <message>
        <source>组包报告PDF</source>
        <translation>Pack report PDF</translation>
    </message>
    <message>
        <source>没有可导出报告的组包：请先保存或打开组包。</source>
        <translation>No pack to report: keep or open a pack first.</translation>
    </message>
</context>
<context>
    <name>BatteryReport</name>
    <message>
        <source>%1，第 %2 组第 %3 节</source>
        <translation>%1, group %2, place %3</translation>
    </message>
    <message>
        <source>档案</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>标称容量</source>
        <translation>Nominal capacity</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>电池组</source>
        <translation>Pack</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>建档时间</source>
        <translation>Recorded since</translation>
    </message>
    <message>
        <source>内阻 / 电压 / 温度</source>
        <translation>R / V / temperature</translation>
    </message>
    <message>
        <source>最后采集</source>
        <translation>Last captured</translation>
    </message>
    <message>
        <source>容量 / 能量 / 直流内阻</source>
        <translation>Capacity / energy / DC IR</translation>
    </message>
    <message>
        <source>自放电</source>
        <translation>Self-discharge</translation>
    </message>
    <message>
        <source>最后测量</source>
        <translation>Last measured</translation>
    </message>
    <message>
        <source>内阻</source>
        <translation>R</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>变化曲线</source>
        <translation>Over time</translation>
    </message>
    <message>
        <source>内阻随时间</source>
        <translation>R over time</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>容量随时间</source>
        <translation>Capacity over time</translation>
    </message>
    <message>
        <source>容量 (mAh)</source>
        <translation>Capacity (mAh)</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>没有记录。</source>
        <translation>Nothing recorded.</translation>
    </message>
    <message>
        <source>电池档案 %1</source>
        <translation>Battery record %1</translation>
    </message>
</context>
<context>
    <name>BatteryTables</name>
    <message>
        <source>待测</source>
        <translation>Incoming</translation>
    </message>
    <message>
        <source>已测</source>
        <translation>Tested</translation>
    </message>
    <message>
        <source>库存</source>
        <translation>In stock</translation>
    </message>
    <message>
        <source>已组包</source>
        <translation>In a pack</translation>
    </message>
    <message>
        <source>报废</source>
        <translation>Scrapped</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>标称容量</source>
        <translation>Nominal capacity</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>T(℃)</translation>
    </message>
    <message>
        <source>容量(mAh)</source>
        <translation>Capacity(mAh)</translation>
    </message>
    <message>
        <source>自放电(mV/天)</source>
        <translation>Self-discharge(mV/day)</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>电池组</source>
        <translation>Pack</translation>
    </message>
    <message>
        <source>最后测量</source>
        <translation>Last measured</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>taken back</translation>
    </message>
    <message>
        <source>已被复测</source>
        <translation>retested</translation>
    </message>
    <message>
        <source>复测</source>
        <translation>retest</translation>
    </message>
    <message>
        <source>分选采集</source>
        <translation>Sorting capture</translation>
    </message>
    <message>
        <source>第%1行</source>
        <translation>Line %1</translation>
    </message>
    <message>
        <source>，直流内阻 %1 mΩ</source>
        <translation>, DC IR %1 mΩ</translation>
    </message>
    <message>
        <source>，能量 %1 Wh</source>
        <translation>, energy %1 Wh</translation>
    </message>
    <message>
        <source>容量导入</source>
        <translation>Capacity import</translation>
    </message>
    <message>
        <source>压降 %1 mV，静置 %2 天</source>
        <translation>Drop %1 mV after %2 days' rest</translation>
    </message>
    <message>
        <source>自放电复测</source>
        <translation>Self-discharge retest</translation>
    </message>
    <message>
        <source>组入电池组</source>
        <translation>Into a pack</translation>
    </message>
    <message>
        <source>离开电池组</source>
        <translation>Out of a pack</translation>
    </message>
    <message>
        <source>%1：“%2” → “%3”</source>
        <translation>%1: "%2" → "%3"</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>%1/%2 巡检 %3 第 %4 节</source>
        <translation>%1/%2 round %3 block %4</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>手动采集</source>
        <translation>By hand</translation>
    </message>
    <message>
        <source>巡检</source>
        <translation>Round</translation>
    </message>
    <message>
        <source>工作台</source>
        <translation>Bench</translation>
    </message>
</context>
<context>
    <name>BatteryWindow</name>
    <message>
        <source>编号的一部分</source>
        <translation>part of the ID</translation>
    </message>
    <message>
        <source>最后测量</source>
        <translation>Last measured</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>编号:</source>
        <translation>ID:</translation>
    </message>
    <message>
        <source>型号:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>等级:</source>
        <translation>Grade:</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>内阻(mΩ):</source>
        <translation>R(mΩ):</translation>
    </message>
    <message>
        <source>容量(mAh):</source>
        <translation>Capacity(mAh):</translation>
    </message>
    <message>
        <source>应用到所选电池</source>
        <translation>Apply to selected</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>读取电池档案失败: %1</source>
        <translation>Reading the battery records failed: %1</translation>
    </message>
    <message>
        <source>导入容量数据...</source>
        <translation>Import capacities...</translation>
    </message>
    <message>
        <source>导出列表工作簿</source>
        <translation>Export list workbook</translation>
    </message>
    <message>
        <source>导出列表CSV</source>
        <translation>Export list CSV</translation>
    </message>
    <message>
        <source>导出履历工作簿</source>
        <translation>Export history workbook</translation>
    </message>
    <message>
        <source>导出履历CSV</source>
        <translation>Export history CSV</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>（不变）</source>
        <translation>(unchanged)</translation>
    </message>
    <message>
        <source>测量记录不可用</source>
        <translation>Measurement log not available</translation>
    </message>
    <message>
        <source>此测量记录由旧版程序写入，没有电池档案</source>
        <translation>This measurement log was written by an older program and holds no battery records</translation>
    </message>
    <message>
        <source>%1 节电池</source>
        <translation>%1 batteries</translation>
    </message>
    <message>
        <source>没有编号为 %1 的电池档案</source>
        <translation>No battery record with the ID %1</translation>
    </message>
    <message>
        <source>未选择电池</source>
        <translation>No battery selected</translation>
    </message>
    <message>
        <source>电池 %1</source>
        <translation>Battery %1</translation>
    </message>
    <message>
        <source>已选择 %1 节电池</source>
        <translation>%1 batteries selected</translation>
    </message>
    <message>
        <source>请先选择电池</source>
        <translation>Select batteries first</translation>
    </message>
    <message>
        <source>没有要修改的内容：请选择状态，或修改位置、备注</source>
        <translation>Nothing to change: choose a state, or edit the location or notes</translation>
    </message>
    <message>
        <source>修改失败: %1</source>
        <translation>The change failed: %1</translation>
    </message>
    <message>
        <source>修改未进行：%1 没有电池档案</source>
        <translation>Nothing changed: %1 has no battery record</translation>
    </message>
    <message>
        <source>已修改 %1 节电池（%2 处改动）</source>
        <translation>%1 batteries changed (%2 changes)</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>没有可导出的电池档案</source>
        <translation>No battery records to export</translation>
    </message>
    <message>
        <source>读取电池档案失败，未导出: %1</source>
        <translation>Reading the battery records failed, nothing exported: %1</translation>
    </message>
    <message>
        <source>请先选择一节电池</source>
        <translation>Select a battery first</translation>
    </message>
    <message>
        <source>电池档案</source>
        <translation>Battery records</translation>
    </message>
    <message>
        <source>打印标签...</source>
        <translation>Print labels...</translation>
    </message>
    <message>
        <source>读取巡检记录失败: %1</source>
        <translation>Could not read the rounds: %1</translation>
    </message>
    <message>
        <source>已修改 %1 节电池（%2 处改动），已存入本机，上传服务器后列表即更新</source>
        <translation>%1 batteries edited (%2 changes), saved on this bench; the list shows them once the server has them</translation>
    </message>
    <message>
        <source>履历报告PDF</source>
        <translation>History report PDF</translation>
    </message>
    <message>
        <source>电池档案中已没有 %1</source>
        <translation>The records no longer hold %1</translation>
    </message>
</context>
<context>
    <name>BlockReplaceDialog</name>
    <message>
        <source>更换电池</source>
        <translation>Replace battery</translation>
    </message>
    <message>
        <source>第 %1 节的电池 %2 将被换下：其档案记为报废，历史保留。
新电池从下一次测量起建立自己的基准。</source>
        <translation>Battery %2 of block %1 is taken out: its record is marked scrapped, its history kept.
The new battery starts its own baseline from its next take.</translation>
    </message>
    <message>
        <source>输入或扫描；留空则自动编号</source>
        <translation>Type or scan; empty: numbered by the log</translation>
    </message>
    <message>
        <source>新电池编号：</source>
        <translation>New battery ID:</translation>
    </message>
    <message>
        <source>更换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CapacityImportDialog</name>
    <message>
        <source>导入容量数据</source>
        <translation>Import capacities</translation>
    </message>
    <message>
        <source>（未选择）</source>
        <translation>(none chosen)</translation>
    </message>
    <message>
        <source>文件:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>选择文件...</source>
        <translation>Choose file...</translation>
    </message>
    <message>
        <source>读取方式</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>逗号</source>
        <translation>comma</translation>
    </message>
    <message>
        <source>分号</source>
        <translation>semicolon</translation>
    </message>
    <message>
        <source>制表符</source>
        <translation>tab</translation>
    </message>
    <message>
        <source>有表头</source>
        <translation>header row</translation>
    </message>
    <message>
        <source>无表头</source>
        <translation>no header row</translation>
    </message>
    <message>
        <source>编码</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>分隔符</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>表头</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>列对应</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>直流内阻(mΩ)</source>
        <translation>DC IR(mΩ)</translation>
    </message>
    <message>
        <source>终止电压(V)</source>
        <translation>End voltage(V)</translation>
    </message>
    <message>
        <source>测试时间</source>
        <translation>Test time</translation>
    </message>
    <message>
        <source>按表头</source>
        <translation>from header</translation>
    </message>
    <message>
        <source>容量单位</source>
        <translation>Capacity unit</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>保存列对应</source>
        <translation>Save mapping</translation>
    </message>
    <message>
        <source>已保存的列对应</source>
        <translation>Saved mappings</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>容量(mAh)</source>
        <translation>Capacity(mAh)</translation>
    </message>
    <message>
        <source>能量(Wh)</source>
        <translation>Energy(Wh)</translation>
    </message>
    <message>
        <source>问题</source>
        <translation>Problems</translation>
    </message>
    <message>
        <source>为新编号建立档案</source>
        <translation>Create records for new IDs</translation>
    </message>
    <message>
        <source>跳过新编号</source>
        <translation>Skip new IDs</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>选择容量数据文件</source>
        <translation>Choose a capacity file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv *.txt);;所有文件 (*)</source>
        <translation>CSV files (*.csv *.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法读取 %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>已选用保存的列对应“%1”</source>
        <translation>Using the saved mapping "%1"</translation>
    </message>
    <message>
        <source>小数点</source>
        <translation>point</translation>
    </message>
    <message>
        <source>识别为 %1，%2分隔，%3，小数符号为%4</source>
        <translation>Read as %1, %2 separated, %3, decimal %4</translation>
    </message>
    <message>
        <source>（请选择）</source>
        <translation>(choose)</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>第%1列</source>
        <translation>column %1</translation>
    </message>
    <message>
        <source>第%1列：%2</source>
        <translation>column %1: %2</translation>
    </message>
    <message>
        <source>请为列对应输入名称</source>
        <translation>Enter a name for the mapping</translation>
    </message>
    <message>
        <source>无法保存列对应：没有可用的设置文件夹</source>
        <translation>Cannot save the mapping: no settings folder</translation>
    </message>
    <message>
        <source>列对应未保存: %1</source>
        <translation>Mapping not saved: %1</translation>
    </message>
    <message>
        <source>已保存列对应“%1”</source>
        <translation>Saved the mapping "%1"</translation>
    </message>
    <message>
        <source>读取电池档案失败: %1</source>
        <translation>Reading the battery records failed: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1 行数据</source>
        <translation>%1 rows</translation>
    </message>
    <message>
        <source>无法导入，不会导入任何数据：%1</source>
        <translation>Cannot import, nothing will be imported: %1</translation>
    </message>
    <message>
        <source>文件无法读取</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>（共 %1 处问题）</source>
        <translation> (%1 problems in all)</translation>
    </message>
    <message>
        <source>%1，均可读取</source>
        <translation>%1, all readable</translation>
    </message>
    <message>
        <source>；%1 个编号重复出现</source>
        <translation>; %1 IDs repeated</translation>
    </message>
    <message>
        <source>；此文件已于 %1 导入过</source>
        <translation>; this file was imported on %1</translation>
    </message>
    <message>
        <source>%1 个编号均已有档案</source>
        <translation>All %1 IDs have records</translation>
    </message>
    <message>
        <source>%1 个编号已有档案，%2 个新编号将建立档案</source>
        <translation>%1 IDs have records, %2 new IDs will get records</translation>
    </message>
    <message>
        <source>%1 个编号已有档案，%2 个新编号的 %3 行将被跳过</source>
        <translation>%1 IDs have records, the %3 rows of %2 new IDs will be skipped</translation>
    </message>
    <message>
        <source>导入失败，未导入任何数据: %1</source>
        <translation>The import failed, nothing imported: %1</translation>
    </message>
    <message>
        <source>此文件已于 %1 导入过，未添加任何数据</source>
        <translation>This file was imported on %1, nothing added</translation>
    </message>
    <message>
        <source>已导入：新增 %1 条容量结果，新建 %2 个档案，跳过 %3 行</source>
        <translation>Imported: %1 capacity results added, %2 records created, %3 rows skipped</translation>
    </message>
    <message>
        <source>，%1 个编号重复出现</source>
        <translation>, %1 IDs repeated</translation>
    </message>
    <message>
        <source>点</source>
        <translation>point</translation>
    </message>
    <message>
        <source>小数符号</source>
        <translation>Decimal mark</translation>
    </message>
</context>
<context>
    <name>CellId</name>
    <message>
        <source>不是有效的文字（UTF-8）</source>
        <translation>it is not valid text (UTF-8)</translation>
    </message>
    <message>
        <source>含有控制字符 %1</source>
        <translation>it holds the control character %1</translation>
    </message>
    <message>
        <source>含有改变文字方向的字符 %1</source>
        <translation>it holds %1, which changes the direction of text</translation>
    </message>
    <message>
        <source>含有看不见的字符 %1</source>
        <translation>it holds the invisible character %1</translation>
    </message>
    <message>
        <source>含有普通空格以外的空白 %1</source>
        <translation>it holds %1, a space other than the plain space</translation>
    </message>
    <message>
        <source>有 %1 个字符，最多 %2 个</source>
        <translation>it has %1 characters, at most %2</translation>
    </message>
</context>
<context>
    <name>Cells</name>
    <message>
        <source>文件大于 %2 MB，未读取</source>
        <translation>The file is larger than %2 MB and was not read</translation>
    </message>
    <message>
        <source>本机无法转换 %2 编码</source>
        <translation>This computer cannot convert the %2 encoding</translation>
    </message>
    <message>
        <source>文件中没有数据行</source>
        <translation>The file has no data rows</translation>
    </message>
    <message>
        <source>文件超过 %2 行，其后的行未读取</source>
        <translation>More than %2 rows; the rows after them were not read</translation>
    </message>
    <message>
        <source>文件超过 %2 个单元格，其后的行未读取</source>
        <translation>More than %2 cells; the rows after them were not read</translation>
    </message>
    <message>
        <source>该行超过 %2 列，其后的列未读取</source>
        <translation>More than %2 columns; the columns after them were not read</translation>
    </message>
    <message>
        <source>内容超过 %2 字节，其余未读取</source>
        <translation>Longer than %2 bytes; the rest was not read</translation>
    </message>
    <message>
        <source>引号没有闭合，直到文件末尾</source>
        <translation>A quote is not closed before the end of the file</translation>
    </message>
    <message>
        <source>没有选择</source>
        <translation>Not chosen</translation>
    </message>
    <message>
        <source>文件中没有“%2”列</source>
        <translation>The file has no column "%2"</translation>
    </message>
    <message>
        <source>文件中有多个“%2”列</source>
        <translation>The file has more than one column "%2"</translation>
    </message>
    <message>
        <source>没有第 %1 列：文件只有 %2 列</source>
        <translation>No column %1: the file has only %2 columns</translation>
    </message>
    <message>
        <source>第 %2 列已选作另一项</source>
        <translation>Column %2 is already chosen for something else</translation>
    </message>
    <message>
        <source>容量单位未知：请选择 mAh、Ah 或 Wh</source>
        <translation>Capacity unit unknown: choose mAh, Ah or Wh</translation>
    </message>
    <message>
        <source>单位 %2 不适用于这一列</source>
        <translation>The unit %2 does not fit this column</translation>
    </message>
    <message>
        <source>该行没有这一列</source>
        <translation>This row has no such column</translation>
    </message>
    <message>
        <source>“%1”含有无法按 %2 解码的字节（编码可能选错）</source>
        <translation>"%1" holds bytes that are not %2 text (wrong encoding?)</translation>
    </message>
    <message>
        <source>编号为空</source>
        <translation>The ID is empty</translation>
    </message>
    <message>
        <source>编号“%1”超过 %2 个字符</source>
        <translation>The ID "%1" is longer than %2 characters</translation>
    </message>
    <message>
        <source>编号“%1”含有控制字符或不可见字符</source>
        <translation>The ID "%1" holds control or invisible characters</translation>
    </message>
    <message>
        <source>容量为空</source>
        <translation>The capacity is empty</translation>
    </message>
    <message>
        <source>“%1”不是数字</source>
        <translation>"%1" is not a number</translation>
    </message>
    <message>
        <source>“%1”含有千位分隔符，无法确定数值</source>
        <translation>"%1" has a thousands separator; its value is unclear</translation>
    </message>
    <message>
        <source>“%1”的小数点与文件中其他数值（%2）不同，无法确定数值</source>
        <translation>"%1" uses another decimal mark than the file's other numbers (%2); its value is unclear</translation>
    </message>
    <message>
        <source>“%1”的小数点不是所选的“%2”，无法确定数值</source>
        <translation>"%1" does not use the decimal mark chosen ("%2"); its value is unclear</translation>
    </message>
    <message>
        <source>“%1”的单位无法识别</source>
        <translation>"%1" has a unit that is not known</translation>
    </message>
    <message>
        <source>“%1”的单位不属于这一列</source>
        <translation>"%1" has a unit that does not belong in this column</translation>
    </message>
    <message>
        <source>“%1”是负数</source>
        <translation>"%1" is negative</translation>
    </message>
    <message>
        <source>“%1”超出范围</source>
        <translation>"%1" is out of range</translation>
    </message>
    <message>
        <source>“%1”不是日期</source>
        <translation>"%1" is not a date</translation>
    </message>
    <message>
        <source>“%1”的日和月无法区分</source>
        <translation>"%1": the day and the month cannot be told apart</translation>
    </message>
    <message>
        <source>“%1”不是本地有效时间</source>
        <translation>"%1" is not a valid local time</translation>
    </message>
    <message>
        <source>编号列</source>
        <translation>ID column</translation>
    </message>
    <message>
        <source>容量列</source>
        <translation>Capacity column</translation>
    </message>
    <message>
        <source>直流内阻列</source>
        <translation>DC IR column</translation>
    </message>
    <message>
        <source>终止电压列</source>
        <translation>End voltage column</translation>
    </message>
    <message>
        <source>测试日期列</source>
        <translation>Test date column</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>第%1行</source>
        <translation>Line %1</translation>
    </message>
    <message>
        <source>第%1行，第%2列</source>
        <translation>Line %1, column %2</translation>
    </message>
    <message>
        <source>第%1行，第%2列（%3）</source>
        <translation>Line %1, column %2 (%3)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：名称 待定 留给尚缺数值的电池</source>
        <translation>Profile "%1", grade "%2": the name 待定 is kept for cells still waiting for a value</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：容量下限高于上限</source>
        <translation>Profile "%1", grade "%2": capacity min is above capacity max</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：直流内阻下限高于上限</source>
        <translation>Profile "%1", grade "%2": DC IR min is above DC IR max</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：容量百分比须大于 0</source>
        <translation>Profile "%1", grade "%2": capacity percentages must be above 0</translation>
    </message>
    <message>
        <source>待定</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>方案“%1”：自放电的静置天数须大于 0</source>
        <translation>Profile "%1": the self-discharge rest must be more than 0 days</translation>
    </message>
    <message>
        <source>方案“%1”：自放电限值须为不小于 0 的数字</source>
        <translation>Profile "%1": the self-discharge limit must be a number not below 0</translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>无法创建Xls文件，请确认是否安装EXCEL</source>
        <translation>Cannot create the Xls file; please check that EXCEL is installed</translation>
    </message>
    <message>
        <source>（%1 个单元格的文字超过 32767 个字符，已截断，以“…”结尾）</source>
        <translation> (%1 cell(s) longer than 32767 characters were cut to end in “…”)</translation>
    </message>
</context>
<context>
    <name>HistogramChart</name>
    <message>
        <source>内阻分布</source>
        <translation>Resistance spread</translation>
    </message>
    <message>
        <source>电压分布</source>
        <translation>Voltage spread</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>Resistance (mΩ)</translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>电池数</source>
        <translation>Cells</translation>
    </message>
</context>
<context>
    <name>HistoryTable</name>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>T(℃)</translation>
    </message>
    <message>
        <source>R_FW阈值</source>
        <translation>R_FW</translation>
    </message>
    <message>
        <source>R_WP阈值</source>
        <translation>R_WP</translation>
    </message>
    <message>
        <source>V_WP阈值</source>
        <translation>V_WP</translation>
    </message>
    <message>
        <source>判定结果</source>
        <translation>Verdict</translation>
    </message>
</context>
<context>
    <name>HostApplication</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>HostController</name>
    <message>
        <source>同步成功</source>
        <translation>Clock set</translation>
    </message>
    <message>
        <source>同步失败，请重试</source>
        <translation>Clock not set, please try again</translation>
    </message>
    <message>
        <source>该存储器中无数据</source>
        <translation>This memory holds no data</translation>
    </message>
    <message>
        <source>读存储器%1</source>
        <translation>Reading memory %1</translation>
    </message>
    <message>
        <source>下载完成。</source>
        <translation>Download complete.</translation>
    </message>
    <message>
        <source>%1/%2 下载中...请勿关闭。</source>
        <translation>%1/%2 downloading... do not close.</translation>
    </message>
    <message>
        <source>未收到数据</source>
        <translation>No data received</translation>
    </message>
    <message>
        <source>快速读取失败，改为普通速度</source>
        <translation>Fast read failed, going on at normal speed</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
</context>
<context>
    <name>LabelDocument</name>
    <message>
        <source>标签：%1</source>
        <translation>Labels: %1</translation>
    </message>
    <message>
        <source>没有要打印的标签</source>
        <translation>No labels to print</translation>
    </message>
    <message>
        <source>模板“%1”的标签在这种纸上按这样的页边距和间距一张也排不下</source>
        <translation>Not one label of template "%1" fits on this paper with these margins and gaps</translation>
    </message>
    <message>
        <source>第 %1 张标签：%2</source>
        <translation>Label %1: %2</translation>
    </message>
    <message>
        <source>标签未准备好</source>
        <translation>The labels are not prepared</translation>
    </message>
    <message>
        <source>无法开始新的一页</source>
        <translation>Cannot start a new page</translation>
    </message>
</context>
<context>
    <name>LabelPrintDialog</name>
    <message>
        <source>打印标签</source>
        <translation>Print labels</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Labels</translation>
    </message>
    <message>
        <source>%1，共 %2 张</source>
        <translation>%1, %2 labels</translation>
    </message>
    <message>
        <source>%1（%2×%3 毫米，%4）</source>
        <translation>%1 (%2×%3 mm, %4)</translation>
    </message>
    <message>
        <source>模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>每页一张（标签打印机）</source>
        <translation>One a page (label printer)</translation>
    </message>
    <message>
        <source>A4 纸排列</source>
        <translation>Rows on A4 sheets</translation>
    </message>
    <message>
        <source>Letter 纸排列</source>
        <translation>Rows on Letter sheets</translation>
    </message>
    <message>
        <source>排列</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>标签模板文件 %1 不能使用（%2），用的是示例模板。</source>
        <translation>The label templates file %1 cannot be used (%2); the example templates are used.</translation>
    </message>
    <message>
        <source>打印...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>保存为PDF</source>
        <translation>Save as PDF</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>没有要打印的标签。</source>
        <translation>There are no labels to print.</translation>
    </message>
    <message>
        <source>%1 张标签已送往打印机。</source>
        <translation>%1 labels sent to the printer.</translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Cannot save: %1: %2</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
</context>
<context>
    <name>LabelPrinting</name>
    <message>
        <source>打印机不接受 %1×%2 毫米的页面</source>
        <translation>The printer does not take a %1 × %2 mm page</translation>
    </message>
    <message>
        <source>标签：%1</source>
        <translation>Labels: %1</translation>
    </message>
    <message>
        <source>无法开始打印</source>
        <translation>Cannot start printing</translation>
    </message>
</context>
<context>
    <name>LabelTemplateFile</name>
    <message>
        <source>无法读取：%1</source>
        <translation>cannot be read: %1</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件太大（超过 %1 KB）</source>
        <translation>file too large (over %1 KB)</translation>
    </message>
    <message>
        <source>未知的键“%1”</source>
        <translation>unknown key "%1"</translation>
    </message>
    <message>
        <source>“%1”须为数字</source>
        <translation>"%1" must be a number</translation>
    </message>
    <message>
        <source>“%1”须为文字</source>
        <translation>"%1" must be a text</translation>
    </message>
    <message>
        <source>“%1”须为 true 或 false</source>
        <translation>"%1" must be true or false</translation>
    </message>
    <message>
        <source>“%1”须为对象</source>
        <translation>"%1" must be an object</translation>
    </message>
    <message>
        <source>“%1”须为列表</source>
        <translation>"%1" must be a list</translation>
    </message>
    <message>
        <source>“%1”的值“%2”无效，可用：%3</source>
        <translation>"%1" cannot be "%2"; use one of: %3</translation>
    </message>
    <message>
        <source>缺少“%1”</source>
        <translation>"%1" is missing</translation>
    </message>
    <message>
        <source>字段须为对象</source>
        <translation>a field must be an object</translation>
    </message>
    <message>
        <source>模板须为对象</source>
        <translation>a template must be an object</translation>
    </message>
    <message>
        <source>条码：%1</source>
        <translation>symbol: %1</translation>
    </message>
    <message>
        <source>字段太多（最多 %1 个）</source>
        <translation>too many fields (at most %1)</translation>
    </message>
    <message>
        <source>第 %1 个字段：%2</source>
        <translation>field %1: %2</translation>
    </message>
    <message>
        <source>没有标签模板</source>
        <translation>no label templates</translation>
    </message>
    <message>
        <source>模板太多（最多 %1 个）</source>
        <translation>too many templates (at most %1)</translation>
    </message>
    <message>
        <source>模板名称“%1”重复</source>
        <translation>template name "%1" is used twice</translation>
    </message>
    <message>
        <source>不是有效的JSON：%1（第 %2 个字节）</source>
        <translation>not valid JSON: %1 (at byte %2)</translation>
    </message>
    <message>
        <source>缺少“templates”列表</source>
        <translation>no "templates" list</translation>
    </message>
    <message>
        <source>第 %1 个模板：%2</source>
        <translation>template %1: %2</translation>
    </message>
    <message>
        <source>标签模板文件 %1 有误（%2），未作改动，暂用示例模板。</source>
        <translation>The label template file %1 is wrong (%2). It was left as it is; the example templates are used for now.</translation>
    </message>
</context>
<context>
    <name>Labels</name>
    <message>
        <source>编号为空，无法生成条码</source>
        <translation>The ID is empty: no barcode can be made</translation>
    </message>
    <message>
        <source>编号“%1”含有条码扫描器无法输入的字符：只能用空格和可打印的ASCII字符</source>
        <translation>ID "%1" has characters a barcode scanner cannot type: use spaces and printable ASCII only</translation>
    </message>
    <message>
        <source>编号“%1”太长，%2 容纳不下</source>
        <translation>ID "%1" is too long for %2</translation>
    </message>
    <message>
        <source>编号“%1”的 %2 在 %3×%4 毫米的条码区里模块会小于 %5 毫米，无法可靠扫描：请用更短的编号、更大的条码区或别的条码</source>
        <translation>In the %3 × %4 mm symbol area the %2 of ID "%1" would have modules under %5 mm, too small to scan reliably: use a shorter ID, a larger area or another symbol</translation>
    </message>
    <message>
        <source>无法生成编号“%1”的条码：%2</source>
        <translation>Cannot make the barcode of ID "%1": %2</translation>
    </message>
    <message>
        <source>打印分辨率须在 %1 到 %2 dpi 之间</source>
        <translation>The print resolution must be between %1 and %2 dpi</translation>
    </message>
    <message>
        <source>标签图像太大：请用较低的分辨率</source>
        <translation>The label image is too large: use a lower resolution</translation>
    </message>
    <message>
        <source>内存不足，无法生成标签图像</source>
        <translation>Not enough memory for the label image</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>内阻</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>电池包</source>
        <translation>Pack</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>标签模板没有名称</source>
        <translation>A label template has no name</translation>
    </message>
    <message>
        <source>标签模板名称须为不超过 %1 字节的普通文字</source>
        <translation>A label template's name must be plain text of at most %1 bytes</translation>
    </message>
    <message>
        <source>模板“%1”：标签的宽和高须在 %2 到 %3 毫米之间</source>
        <translation>Template "%1": the label's width and height must be between %2 and %3 mm</translation>
    </message>
    <message>
        <source>模板“%1”：条码区须在标签之内</source>
        <translation>Template "%1": the symbol area must lie within the label</translation>
    </message>
    <message>
        <source>模板“%1”：条码区太小，%2 须至少 %3×%4 毫米</source>
        <translation>Template "%1": the symbol area is too small; %2 needs at least %3 × %4 mm</translation>
    </message>
    <message>
        <source>模板“%1”：字段太多（最多 %2 个）</source>
        <translation>Template "%1": too many fields (at most %2)</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”须在标签之内</source>
        <translation>Template "%1": field "%2" must lie within the label</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”压在条码区上</source>
        <translation>Template "%1": field "%2" lies over the symbol area</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”与字段“%3”重叠</source>
        <translation>Template "%1": field "%2" overlaps field "%3"</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”的字号须在 %3 到 %4 磅之间</source>
        <translation>Template "%1": the font size of field "%2" must be between %3 and %4 pt</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”的字号大于字段的高度</source>
        <translation>Template "%1": the font of field "%2" is taller than the field</translation>
    </message>
    <message>
        <source>模板“%1”：字段“%2”的说明文字须为不超过 %3 字节的普通文字</source>
        <translation>Template "%1": the caption of field "%2" must be plain text of at most %3 bytes</translation>
    </message>
</context>
<context>
    <name>LogKeeper</name>
    <message>
        <source>测量照常进行，但不写入测量记录。</source>
        <translation>Measuring goes on, but nothing is written to the measurement log.</translation>
    </message>
    <message>
        <source>测量记录已损坏，已移至 %1，并新建了测量记录。</source>
        <translation>The measurement log was damaged; it was moved to %1 and a new log was started.</translation>
    </message>
    <message>
        <source>测量记录文件 %1 不是测量记录，未作改动。</source>
        <translation>The file %1 is not a measurement log; it was left unchanged.</translation>
    </message>
    <message>
        <source>测量记录 %1 由更新版本的程序建立，未作改动。</source>
        <translation>The measurement log %1 was made by a newer version of this program; it was left unchanged.</translation>
    </message>
    <message>
        <source>无法打开测量记录 %1。</source>
        <translation>Cannot open the measurement log %1.</translation>
    </message>
    <message>
        <source>写入测量记录失败: %1。</source>
        <translation>Writing to the measurement log failed: %1.</translation>
    </message>
    <message>
        <source>请让当前用户可以写入文件夹 %1（例如 chmod u+w），然后重新打开测量记录。</source>
        <translation>Give this user write access to the folder %1 (chmod u+w, for example), then open the measurement log again. </translation>
    </message>
    <message>
        <source>文件 %1 对当前用户只读：请让它可写（例如 chmod u+w），然后重新打开测量记录。</source>
        <translation>The file %1 is read-only for this user: make it writable (chmod u+w, for example), then open the measurement log again. </translation>
    </message>
    <message>
        <source>测量记录文件 %1 已被删除或替换：已在原处新建测量记录，此后的数据写入新文件。</source>
        <translation>The measurement log %1 was deleted or replaced: a new log was made in its place, and what comes from now on goes into it.</translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>进行中</source>
        <translation>In progress</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Complete</translation>
    </message>
    <message>
        <source>已清空</source>
        <translation>Cleared</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>线路中断</source>
        <translation>Line lost</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation>Unfinished</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>存储器、端口或电池编号</source>
        <translation>Memory, port or cell ID</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>查找:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>类别</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>导出工作簿</source>
        <translation>Export workbook</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>测量记录不可用</source>
        <translation>Measurement log not available</translation>
    </message>
    <message>
        <source>读取测量记录失败: %1</source>
        <translation>Reading the measurement log failed: %1</translation>
    </message>
    <message>
        <source>存储器%1: %2 条记录</source>
        <translation>Memory %1: %2 records</translation>
    </message>
    <message>
        <source>%1 条实时数据</source>
        <translation>%1 live readings</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>请先选择一个会话或一次下载</source>
        <translation>Select a session or a download first</translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation>Measurement log</translation>
    </message>
    <message>
        <source>测量记录已损坏：存储器%1 的第 %2 条记录与其原始数据不符，未显示，也不能导出。</source>
        <translation>The measurement log is damaged: records %2 of memory %1 do not match their raw replies; not shown and cannot be exported.</translation>
    </message>
    <message>
        <source>测量记录已损坏：第 %1 条实时数据与其原始数据不符，未导出。</source>
        <translation>The measurement log is damaged: live readings %1 do not match their raw replies; nothing exported.</translation>
    </message>
    <message>
        <source>读取测量记录失败，未导出: %1</source>
        <translation>Reading the measurement log failed, nothing exported: %1</translation>
    </message>
    <message>
        <source>端口/名称</source>
        <translation>Port/name</translation>
    </message>
    <message>
        <source>存储器/方案</source>
        <translation>Memory/profile</translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation>End</translation>
    </message>
    <message>
        <source>组包</source>
        <translation>Packs</translation>
    </message>
    <message>
        <source>电池分选</source>
        <translation>Sorting</translation>
    </message>
    <message>
        <source>（方案无法读取）</source>
        <translation>(profile unreadable)</translation>
    </message>
    <message>
        <source>已结束</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>未结束</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>%1 个会话, %2 次下载, %3 个分选会话</source>
        <translation>%1 sessions, %2 downloads, %3 sorting sessions</translation>
    </message>
    <message>
        <source>没有这个分选会话</source>
        <translation>no such sorting session</translation>
    </message>
    <message>
        <source>分选会话 %1: 与“%2”相符的 %3 次采集（共 %4 次）</source>
        <translation>Sorting session %1: %3 captures matching "%2" (of %4)</translation>
    </message>
    <message>
        <source>分选会话 %1: %2 次采集，%3 节电池</source>
        <translation>Sorting session %1: %2 captures, %3 cells</translation>
    </message>
    <message>
        <source>；其分选方案无法读取（%1）</source>
        <translation>; its grade profile cannot be read (%1)</translation>
    </message>
    <message>
        <source>无法导出：分选会话的分选方案无法读取（%1）。</source>
        <translation>Cannot export: the sorting session's grade profile cannot be read (%1).</translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Cannot save: %1: %2</translation>
    </message>
    <message>
        <source>分选报告PDF</source>
        <translation>Session report PDF</translation>
    </message>
    <message>
        <source>请先选择一个分选会话</source>
        <translation>Choose a sorting session first</translation>
    </message>
    <message>
        <source>测量记录中已没有这个分选会话</source>
        <translation>The log no longer holds this sorting session</translation>
    </message>
    <message>
        <source>打印标签...</source>
        <translation>Print labels...</translation>
    </message>
    <message>
        <source>分选会话 %1</source>
        <translation>Sorting session %1</translation>
    </message>
    <message>
        <source>工作台</source>
        <translation>Bench</translation>
    </message>
</context>
<context>
    <name>MappingStore</name>
    <message>
        <source>不是有效的JSON（第 %1 个字符）</source>
        <translation>not valid JSON (at character %1)</translation>
    </message>
    <message>
        <source>缺少 "mappings" 列表</source>
        <translation>no "mappings" list</translation>
    </message>
    <message>
        <source>第 %1 个列对应无法读取</source>
        <translation>mapping %1 cannot be read</translation>
    </message>
    <message>
        <source>“%1”另一个改称“%2”</source>
        <translation>the second "%1" is called "%2"</translation>
    </message>
    <message>
        <source>列对应文件 %1 中有重名的列对应：%2。保存时以新名称写入。</source>
        <translation>The mappings file %1 names two mappings alike: %2. They are saved under the new names.</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>未作改动</source>
        <translation>left unchanged</translation>
    </message>
    <message>
        <source>已移至 %1</source>
        <translation>moved to %1</translation>
    </message>
    <message>
        <source>列对应文件 %1 有误（%2），%3，已保存的列对应暂不可用。</source>
        <translation>The mappings file %1 is broken (%2); %3; no saved mapping is offered for now.</translation>
    </message>
    <message>
        <source>不知道用户的主目录</source>
        <translation>the user's home folder is not known</translation>
    </message>
    <message>
        <source>列对应须有名称</source>
        <translation>A mapping needs a name</translation>
    </message>
    <message>
        <source>列对应名称“%1”重复</source>
        <translation>The mapping name "%1" is used twice</translation>
    </message>
</context>
<context>
    <name>PackDialog</name>
    <message>
        <source>组包</source>
        <translation>Build pack</translation>
    </message>
    <message>
        <source>使用的等级</source>
        <translation>Grades to use</translation>
    </message>
    <message>
        <source>串联 × 并联</source>
        <translation>Series × parallel</translation>
    </message>
    <message>
        <source>仅按内阻</source>
        <translation>Resistance only</translation>
    </message>
    <message>
        <source>按内阻和电压</source>
        <translation>Resistance and voltage</translation>
    </message>
    <message>
        <source>匹配</source>
        <translation>Match on</translation>
    </message>
    <message>
        <source>组内电压差上限</source>
        <translation>Voltage spread limit in a group</translation>
    </message>
    <message>
        <source>生成</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>并联内阻(mΩ)</source>
        <translation>Parallel R(mΩ)</translation>
    </message>
    <message>
        <source>平均电压(V)</source>
        <translation>Mean V(V)</translation>
    </message>
    <message>
        <source>电压差(mV)</source>
        <translation>V spread(mV)</translation>
    </message>
    <message>
        <source>电池</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>%1S%2P：组间并联内阻差 %3 mΩ（%4%），%5 节备用</source>
        <translation>%1S%2P: parallel R spread between groups %3 mΩ (%4%), %5 spare cells</translation>
    </message>
    <message>
        <source>；各组电压差都在上限内</source>
        <translation>; every group's voltage spread is within the limit</translation>
    </message>
    <message>
        <source>；有的组电压差超过上限，无法通过交换满足</source>
        <translation>; some groups' voltage spread is over the limit and no swap can bring it under</translation>
    </message>
    <message>
        <source>。已保存到测量记录。</source>
        <translation>. Saved in the measurement log.</translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Cannot save: %1: %2</translation>
    </message>
    <message>
        <source>备用电池（选中等级中未编入电池组的）</source>
        <translation>Spare cells (of the chosen grades, not in the pack)</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>上次的组包 %1S%2P 已过期：其中的电池已撤销、复测或重新分级。它不再导出，请重新生成。</source>
        <translation>The last pack %1S%2P is out of date: cells of it were taken back, retested or regraded. It is no longer exported; build it again.</translation>
    </message>
    <message>
        <source>本会话的组包 %1S%2P（%3 节电池）。</source>
        <translation>This session's pack %1S%2P (%3 cells).</translation>
    </message>
    <message>
        <source>。测量记录不可用：组包只保存在本窗口中。</source>
        <translation>. The measurement log is not available: the pack is kept in this window only.</translation>
    </message>
    <message>
        <source>。保存到测量记录失败（%1）：组包只保存在本窗口中。</source>
        <translation>. Saving it in the measurement log failed (%1): the pack is kept in this window only.</translation>
    </message>
    <message>
        <source>组包已过期，不能导出：请重新生成。</source>
        <translation>The pack is out of date and cannot be exported: build it again.</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
</context>
<context>
    <name>PackReport</name>
    <message>
        <source>%1 %2（%3%）</source>
        <translation>%1 %2 (%3%)</translation>
    </message>
    <message>
        <source>规格</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>电池数</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>保存时间</source>
        <translation>Kept at</translation>
    </message>
    <message>
        <source>组间容量差</source>
        <translation>Capacity spread between groups</translation>
    </message>
    <message>
        <source>容量差下界</source>
        <translation>Capacity spread, lower bound</translation>
    </message>
    <message>
        <source>每组理想容量</source>
        <translation>Ideal group capacity</translation>
    </message>
    <message>
        <source>未知：有的电池没有容量</source>
        <translation>Unknown: some cells have no capacity</translation>
    </message>
    <message>
        <source>组间并联内阻差</source>
        <translation>Parallel R spread between groups</translation>
    </message>
    <message>
        <source>内阻差下界</source>
        <translation>Parallel R spread, lower bound</translation>
    </message>
    <message>
        <source>每组理想并联内阻</source>
        <translation>Ideal group parallel R</translation>
    </message>
    <message>
        <source>组内电压差上限</source>
        <translation>Group voltage spread limit</translation>
    </message>
    <message>
        <source>组包</source>
        <translation>Pack</translation>
    </message>
    <message>
        <source>有的位置已取出电池，尚未换上；下界只对装满的电池组计算。</source>
        <translation>Some places have had their cell taken out and not yet replaced; the lower bounds are given for a full pack only.</translation>
    </message>
    <message>
        <source>各组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>并联内阻(mΩ)</source>
        <translation>Parallel R (mΩ)</translation>
    </message>
    <message>
        <source>容量和(mAh)</source>
        <translation>Σ capacity (mAh)</translation>
    </message>
    <message>
        <source>平均电压(V)</source>
        <translation>Mean V (V)</translation>
    </message>
    <message>
        <source>电压差(mV)</source>
        <translation>V spread (mV)</translation>
    </message>
    <message>
        <source>电池</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Place</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V (V)</translation>
    </message>
    <message>
        <source>容量(mAh)</source>
        <translation>Capacity (mAh)</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>电池进出</source>
        <translation>Cells in and out</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>变动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>组入</source>
        <translation>In</translation>
    </message>
    <message>
        <source>取出</source>
        <translation>Out</translation>
    </message>
    <message>
        <source>组包 %1</source>
        <translation>Pack %1</translation>
    </message>
    <message>
        <source>排布图</source>
        <translation>Placement map</translation>
    </message>
</context>
<context>
    <name>PdfPublish</name>
    <message>
        <source>无法开始绘制PDF</source>
        <translation>Cannot start drawing the PDF</translation>
    </message>
</context>
<context>
    <name>PdfSaved</name>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Cannot save: %1: %2</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
</context>
<context>
    <name>PortDiagnosis</name>
    <message>
        <source>%1 占用此端口：sudo systemctl stop ModemManager，不用调制解调器时可卸载它</source>
        <translation>%1 holds this port: sudo systemctl stop ModemManager; remove it if no modem is used</translation>
    </message>
    <message>
        <source>盲文终端服务 %1 占用此端口：sudo apt remove brltty，再重新插上适配器</source>
        <translation>The braille display service %1 holds this port: sudo apt remove brltty, then plug the adapter in again</translation>
    </message>
    <message>
        <source>串口终端 %1 占用此端口：退出该程序</source>
        <translation>The serial terminal %1 holds this port: quit it</translation>
    </message>
    <message>
        <source>另一个 Varnodek 程序 %1 正在使用此端口：关闭它</source>
        <translation>Another Varnodek program %1 is using this port: close it</translation>
    </message>
    <message>
        <source>程序 %1 占用此端口：关闭该程序</source>
        <translation>The program %1 holds this port: close it</translation>
    </message>
    <message>
        <source>无设备</source>
        <translation>No device</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>Missing</translation>
    </message>
    <message>
        <source>无权限</source>
        <translation>No permission</translation>
    </message>
    <message>
        <source>被占用</source>
        <translation>Busy</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>找到仪器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>本程序使用中</source>
        <translation>In use here</translation>
    </message>
    <message>
        <source>未发现串口设备：插上USB串口适配器，用 ls /dev/ttyUSB* /dev/ttyACM* 查看，或建立 comN 链接</source>
        <translation>No serial device: plug in a USB serial adapter, look with ls /dev/ttyUSB* /dev/ttyACM*, or make a comN link</translation>
    </message>
    <message>
        <source>链接指向的 %1 不存在：插上适配器，或把链接改到 ls /dev/ttyUSB* 列出的设备</source>
        <translation>The link points to %1, which does not exist: plug in the adapter, or point the link at a device ls /dev/ttyUSB* lists</translation>
    </message>
    <message>
        <source>%1 不存在：插上USB串口适配器，用 ls /dev/ttyUSB* 查看</source>
        <translation>%1 does not exist: plug in a USB serial adapter and look with ls /dev/ttyUSB*</translation>
    </message>
    <message>
        <source>已加入 dialout 组，但要注销并重新登录才生效</source>
        <translation>Already added to the dialout group, but it takes effect only after logging out and in again</translation>
    </message>
    <message>
        <source>已在 dialout 组中，但设备权限仍不允许：用 ls -l %1 查看</source>
        <translation>In the dialout group, yet the device still refuses: look with ls -l %1</translation>
    </message>
    <message>
        <source>加入 dialout 组：sudo usermod -aG dialout $USER，然后注销并重新登录</source>
        <translation>Join the dialout group: sudo usermod -aG dialout $USER, then log out and in again</translation>
    </message>
    <message>
        <source>另一程序占用此端口（常见：ModemManager、brltty、串口终端）：关闭它；sudo fuser -v %1 可查出是谁</source>
        <translation>Another program holds this port (often ModemManager, brltty or a serial terminal): close it; sudo fuser -v %1 tells which</translation>
    </message>
    <message>
        <source>此设备后面没有串口硬件：插上USB串口适配器，或把 comN 链接指向它</source>
        <translation>No serial hardware behind this device: plug in a USB serial adapter, or point a comN link at it</translation>
    </message>
    <message>
        <source>系统拒绝打开此设备：重新插拔适配器，检查驱动</source>
        <translation>The system refuses to open this device: unplug and replug the adapter, check its driver</translation>
    </message>
    <message>
        <source>仪器没有应答；%1（PID %2）也打开了此端口，可能读走了应答：关闭该程序</source>
        <translation>The instrument did not answer; %1 (PID %2) has this port open too and may have read the answer: close it</translation>
    </message>
    <message>
        <source>端口正常，但仪器没有应答：确认仪器已开机、连线接好，或仪器接在别的端口上</source>
        <translation>The port is fine but the instrument did not answer: check that it is on and the cable is in, or that it is on another port</translation>
    </message>
    <message>
        <source>%1（PID %2）</source>
        <translation>%1 (PID %2)</translation>
    </message>
</context>
<context>
    <name>ProfileDialog</name>
    <message>
        <source>新方案</source>
        <translation>New profile</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>内阻上限(mΩ)</source>
        <translation>R max(mΩ)</translation>
    </message>
    <message>
        <source>内阻下限(mΩ)</source>
        <translation>R min(mΩ)</translation>
    </message>
    <message>
        <source>电压下限(V)</source>
        <translation>V min(V)</translation>
    </message>
    <message>
        <source>电压上限(V)</source>
        <translation>V max(V)</translation>
    </message>
    <message>
        <source>方案</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>方案名称:</source>
        <translation>Profile name:</translation>
    </message>
    <message>
        <source>新增等级</source>
        <translation>Add grade</translation>
    </message>
    <message>
        <source>删除等级</source>
        <translation>Delete grade</translation>
    </message>
    <message>
        <source>颜色…</source>
        <translation>Colour…</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>等级颜色</source>
        <translation>Grade colour</translation>
    </message>
    <message>
        <source>方案“%1”第 %2 个等级：</source>
        <translation>Profile "%1", grade %2: </translation>
    </message>
    <message>
        <source>%1 不是数字</source>
        <translation>%1 is not a number</translation>
    </message>
    <message>
        <source>至少需要一个分选方案。</source>
        <translation>At least one grade profile is needed.</translation>
    </message>
    <message>
        <source>方案名称“%1”重复</source>
        <translation>The profile name "%1" is used twice</translation>
    </message>
    <message>
        <source>无法保存分选方案 %1：%2</source>
        <translation>Cannot save the grade profiles %1: %2</translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation>Grade profiles</translation>
    </message>
    <message>
        <source>容量
下限</source>
        <translation>Cap.
min</translation>
    </message>
    <message>
        <source>容量
上限</source>
        <translation>Cap.
max</translation>
    </message>
    <message>
        <source>容量
单位</source>
        <translation>Cap.
unit</translation>
    </message>
    <message>
        <source>自放电上限
(mV/天)</source>
        <translation>Self-disch. max
(mV/day)</translation>
    </message>
    <message>
        <source>直流内阻下限
(mΩ)</source>
        <translation>DC IR min
(mΩ)</translation>
    </message>
    <message>
        <source>直流内阻上限
(mΩ)</source>
        <translation>DC IR max
(mΩ)</translation>
    </message>
    <message>
        <source>等级（自上而下，电池归入第一个符合的等级；限值含边界。内阻下限及容量、自放电、直流内阻的限值可空：空即不限）</source>
        <translation>Grades (top down: a cell takes the first grade it meets; limits are inclusive. R min and the capacity, self-discharge and DC IR limits may be empty: no limit)</translation>
    </message>
    <message>
        <source>自放电复测：最短静置</source>
        <translation>Self-discharge re-measure: rest at least</translation>
    </message>
    <message>
        <source>天；上限</source>
        <translation>days; limit</translation>
    </message>
    <message>
        <source>不判定</source>
        <translation>not judged</translation>
    </message>
    <message>
        <source>mV/天（静置空着为 %1 天）</source>
        <translation>mV/day (an empty rest is %1 days)</translation>
    </message>
    <message>
        <source>% 标称</source>
        <translation>% nominal</translation>
    </message>
    <message>
        <source>容量限值的单位：mAh，或电池标称容量的百分比</source>
        <translation>The capacity limits' unit: mAh, or percent of the battery's nominal capacity</translation>
    </message>
    <message>
        <source>方案“%1”：%2 不是数字</source>
        <translation>Profile "%1": %2 is not a number</translation>
    </message>
    <message>
        <source>自放电的最短静置天数</source>
        <translation>the self-discharge rest in days</translation>
    </message>
    <message>
        <source>自放电上限</source>
        <translation>the self-discharge limit</translation>
    </message>
</context>
<context>
    <name>ProfileJson</name>
    <message>
        <source>“%1”须为数字</source>
        <translation>"%1" must be a number</translation>
    </message>
    <message>
        <source>方案须有文字的“name”</source>
        <translation>a profile needs a "name" text</translation>
    </message>
    <message>
        <source>方案“%1”须有“bins”列表</source>
        <translation>profile "%1" needs a "bins" list</translation>
    </message>
    <message>
        <source>方案“%1”：等级须为对象</source>
        <translation>profile "%1": a grade must be an object</translation>
    </message>
    <message>
        <source>方案“%1”：等级须有文字的“name”和“colour”</source>
        <translation>profile "%1": a grade needs "name" and "colour" texts</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：%3</source>
        <translation>profile "%1", grade "%2": %3</translation>
    </message>
    <message>
        <source>不是有效的JSON（第 %1 个字符）</source>
        <translation>not valid JSON (at character %1)</translation>
    </message>
    <message>
        <source>不是JSON对象</source>
        <translation>not a JSON object</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：“capacityUnit”须为 "mAh" 或 "%"</source>
        <translation>profile "%1", grade "%2": "capacityUnit" must be "mAh" or "%"</translation>
    </message>
    <message>
        <source>方案“%1”：%2</source>
        <translation>profile "%1": %2</translation>
    </message>
</context>
<context>
    <name>ProfileStore</name>
    <message>
        <source>缺少 "profiles" 列表</source>
        <translation>no "profiles" list</translation>
    </message>
    <message>
        <source>没有分选方案</source>
        <translation>no grade profile</translation>
    </message>
    <message>
        <source>未作改动</source>
        <translation>left unchanged</translation>
    </message>
    <message>
        <source>已移至 %1</source>
        <translation>moved to %1</translation>
    </message>
    <message>
        <source>分选方案文件 %1 有误（%2），%3，暂用示例方案。</source>
        <translation>The grade profiles file %1 is faulty (%2); %3; the sample profiles are used for now.</translation>
    </message>
    <message>
        <source>不知道用户的主目录：暂用示例方案，修改无法保存。</source>
        <translation>The user's home folder is not known: the example profiles are used, and edits cannot be saved.</translation>
    </message>
    <message>
        <source>不是有效的JSON（第 %1 个字符）</source>
        <translation>not valid JSON (at character %1)</translation>
    </message>
    <message>
        <source>方案须为对象</source>
        <translation>a profile must be an object</translation>
    </message>
    <message>
        <source>“%1”另一个改称“%2”</source>
        <translation>the second "%1" is called "%2"</translation>
    </message>
    <message>
        <source>分选方案文件 %1 中有重名的方案：%2。保存时以新名称写入。</source>
        <translation>The grade profiles file %1 names two profiles alike: %2. Saving writes the new names.</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>不知道用户的主目录</source>
        <translation>the user's home folder is not known</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件有 %1 字节，最多 %2 字节</source>
        <translation>the file has %1 bytes, at most %2</translation>
    </message>
    <message>
        <source>文件超过 %1 字节</source>
        <translation>the file is larger than %1 bytes</translation>
    </message>
    <message>
        <source>有 %1 个分选方案，最多 %2 个</source>
        <translation>it holds %1 profiles, at most %2</translation>
    </message>
</context>
<context>
    <name>ReadingsTable</name>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内阻</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage(V)</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>Temp(℃)</translation>
    </message>
    <message>
        <source>判定结果</source>
        <translation>Verdict</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>时间：%1</source>
        <translation>Time: %1</translation>
    </message>
    <message>
        <source>工作台：%1</source>
        <translation>Bench: %1</translation>
    </message>
    <message>
        <source>操作员：%1</source>
        <translation>Operator: %1</translation>
    </message>
    <message>
        <source>程序版本：%1</source>
        <translation>Program version: %1</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>无法开始新的一页</source>
        <translation>Cannot start a new page</translation>
    </message>
</context>
<context>
    <name>ReportCharts</name>
    <message>
        <source>没有数据</source>
        <translation>No data</translation>
    </message>
</context>
<context>
    <name>ReportRequests</name>
    <message>
        <source>分选报告PDF…</source>
        <translation>Sorting report PDF…</translation>
    </message>
    <message>
        <source>组包报告PDF…</source>
        <translation>Pack report PDF…</translation>
    </message>
    <message>
        <source>电池报告PDF…</source>
        <translation>Battery report PDF…</translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Cannot save: %1: %2</translation>
    </message>
    <message>
        <source>分选会话的编号（测量记录中的 #）：</source>
        <translation>The sorting session's number (its # in the measurement log):</translation>
    </message>
    <message>
        <source>组包编号（如 P-0001）：</source>
        <translation>Pack ID (such as P-0001):</translation>
    </message>
    <message>
        <source>电池编号：</source>
        <translation>Cell ID:</translation>
    </message>
    <message>
        <source>测量记录不可用</source>
        <translation>Measurement log not available</translation>
    </message>
    <message>
        <source>“%1”不是分选会话的编号</source>
        <translation>"%1" is not a sorting session's number</translation>
    </message>
    <message>
        <source>组包编号应为 P-0001 这样的形式</source>
        <translation>A pack ID is written like P-0001</translation>
    </message>
    <message>
        <source>请输入电池编号</source>
        <translation>Type a cell ID</translation>
    </message>
    <message>
        <source>读取测量记录失败: %1</source>
        <translation>Reading the measurement log failed: %1</translation>
    </message>
    <message>
        <source>测量记录中没有 %1</source>
        <translation>The measurement log holds no %1</translation>
    </message>
</context>
<context>
    <name>RoundController</name>
    <message>
        <source>该电池组的节数 %1 无效（测量记录已损坏）。</source>
        <translation>The string's block count %1 is not valid (the measurement log is damaged).</translation>
    </message>
    <message>
        <source>巡检 %1 / %2：从第 1 节开始</source>
        <translation>Round of %1 / %2: starting at block 1</translation>
    </message>
    <message>
        <source>巡检已暂停</source>
        <translation>Round paused</translation>
    </message>
    <message>
        <source>巡检已结束</source>
        <translation>Round finished</translation>
    </message>
    <message>
        <source>已恢复巡检：%1 节已测，从第 %2 节继续</source>
        <translation>Round resumed: %1 blocks measured, going on at block %2</translation>
    </message>
    <message>
        <source>无法写入测量记录: %1</source>
        <translation>Cannot write the measurement log: %1</translation>
    </message>
    <message>
        <source>无法写入测量记录: %1。第 %2 节未记录，请重测。</source>
        <translation>Cannot write the measurement log: %1. Block %2 was not recorded; measure it again.</translation>
    </message>
    <message>
        <source>无法读取测量记录: %1</source>
        <translation>Cannot read the measurement log: %1</translation>
    </message>
    <message>
        <source>测量记录不可用：无法进行巡检。</source>
        <translation>The measurement log is not available: no round can be walked.</translation>
    </message>
    <message>
        <source>第 %1 节已记录</source>
        <translation>Block %1 recorded</translation>
    </message>
    <message>
        <source>第 %1 节已重测</source>
        <translation>Block %1 measured again</translation>
    </message>
    <message>
        <source>该巡检已结束。</source>
        <translation>That round is finished.</translation>
    </message>
    <message>
        <source>第 %1 节未更换: %2</source>
        <translation>Block %1 not replaced: %2</translation>
    </message>
    <message>
        <source>第 %1 节已更换为 %2，但无法读取测量记录: %3</source>
        <translation>Block %1 replaced by %2, but the measurement log cannot be read: %3</translation>
    </message>
    <message>
        <source>第 %1 节已更换：%2 → %3</source>
        <translation>Block %1 replaced: %2 → %3</translation>
    </message>
</context>
<context>
    <name>RoundReport</name>
    <message>
        <source>进行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>OK %1，注意 %2，更换 %3，未测 %4</source>
        <translation>OK %1, check %2, replace %3, not measured %4</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>电池组</source>
        <translation>String</translation>
    </message>
    <message>
        <source>节数</source>
        <translation>Blocks</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>标称电压</source>
        <translation>Nominal voltage</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>浮充电压</source>
        <translation>Float voltage</translation>
    </message>
    <message>
        <source>浮充电流</source>
        <translation>Float current</translation>
    </message>
    <message>
        <source>室温</source>
        <translation>Room temperature</translation>
    </message>
    <message>
        <source>报警限</source>
        <translation>Alarm limits</translation>
    </message>
    <message>
        <source>注意：高于基准 %1 %，更换：高于基准 %2 %</source>
        <translation>Check: %1 % above baseline, replace: %2 % above baseline</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>本次中位数</source>
        <translation>Median this round</translation>
    </message>
    <message>
        <source>需检查或更换的电池</source>
        <translation>Blocks to check or replace</translation>
    </message>
    <message>
        <source>节</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Battery ID</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>高于基准</source>
        <translation>Above baseline</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Why</translation>
    </message>
    <message>
        <source>没有需要检查或更换的电池。</source>
        <translation>No block to check or replace.</translation>
    </message>
    <message>
        <source>各节电池</source>
        <translation>Every block</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V (V)</translation>
    </message>
    <message>
        <source>基准(mΩ)</source>
        <translation>Baseline (mΩ)</translation>
    </message>
    <message>
        <source>高于中位数</source>
        <translation>Above median</translation>
    </message>
    <message>
        <source>上次(mΩ)</source>
        <translation>Last (mΩ)</translation>
    </message>
    <message>
        <source>基准来源</source>
        <translation>Baseline from</translation>
    </message>
    <message>
        <source>未测</source>
        <translation>Not measured</translation>
    </message>
    <message>
        <source>与上次巡检比较</source>
        <translation>Compared with the last round</translation>
    </message>
    <message>
        <source>这是该电池组的第一次巡检。</source>
        <translation>This is the string's first round.</translation>
    </message>
    <message>
        <source>上次巡检</source>
        <translation>Last round</translation>
    </message>
    <message>
        <source>上次结果</source>
        <translation>Last result</translation>
    </message>
    <message>
        <source>上次中位数</source>
        <translation>Last median</translation>
    </message>
    <message>
        <source>本次(mΩ)</source>
        <translation>Now (mΩ)</translation>
    </message>
    <message>
        <source>变化(mΩ)</source>
        <translation>Change (mΩ)</translation>
    </message>
    <message>
        <source>上次状态</source>
        <translation>Last level</translation>
    </message>
    <message>
        <source>本次状态</source>
        <translation>Level now</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>上次后已更换</source>
        <translation>Replaced since</translation>
    </message>
    <message>
        <source>与上次相比，没有电池的状态改变。</source>
        <translation>No block changed its level since the last round.</translation>
    </message>
    <message>
        <source>本次巡检各节内阻</source>
        <translation>Each block's resistance this round</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>基准</source>
        <translation>Baseline</translation>
    </message>
    <message>
        <source>巡检 %1/%2（%3）</source>
        <translation>Round %1/%2 (%3)</translation>
    </message>
    <message>
        <source>该巡检无法读取。</source>
        <translation>This round cannot be read.</translation>
    </message>
</context>
<context>
    <name>RoundWindow</name>
    <message>
        <source>有未结束的巡检：</source>
        <translation>Unfinished rounds:</translation>
    </message>
    <message>
        <source>继续该巡检</source>
        <translation>Resume this round</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>节</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Battery ID</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation>V (V)</translation>
    </message>
    <message>
        <source>基准 (mΩ)</source>
        <translation>Base (mΩ)</translation>
    </message>
    <message>
        <source>高于基准</source>
        <translation>Over base</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>电池组</source>
        <translation>String</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>开始新巡检</source>
        <translation>Start new round</translation>
    </message>
    <message>
        <source>在所选电池组上开始新的巡检，从第 1 节开始</source>
        <translation>Start a new round on the chosen string, from block 1</translation>
    </message>
    <message>
        <source>上一节</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>重测上一节</source>
        <translation>Re-measure last</translation>
    </message>
    <message>
        <source>再次测量刚记录的那一节，新读数替换原读数</source>
        <translation>Measure the block just taken again; the new reading replaces it</translation>
    </message>
    <message>
        <source>手动采集 (F2)</source>
        <translation>Capture (F2)</translation>
    </message>
    <message>
        <source>采集表笔上的读数（键盘 F2）</source>
        <translation>Take the reading on the probes (F2 key)</translation>
    </message>
    <message>
        <source>浮充电压 (V)</source>
        <translation>Float voltage (V)</translation>
    </message>
    <message>
        <source>浮充电流 (A)</source>
        <translation>Float current (A)</translation>
    </message>
    <message>
        <source>室温 (°C)</source>
        <translation>Room temp. (°C)</translation>
    </message>
    <message>
        <source>保存电池组数据</source>
        <translation>Save string figures</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>结束巡检</source>
        <translation>Finish round</translation>
    </message>
    <message>
        <source>测量记录不可用：无法进行巡检。</source>
        <translation>The measurement log is not available: no round can be walked.</translation>
    </message>
    <message>
        <source>无法读取测量记录: %1</source>
        <translation>Cannot read the measurement log: %1</translation>
    </message>
    <message>
        <source>%1（%2 节）</source>
        <translation>%1 (%2 blocks)</translation>
    </message>
    <message>
        <source>请先选择电池组（用 varnodek-cli strings add 建立）。</source>
        <translation>Choose a string first (create one with varnodek-cli strings add).</translation>
    </message>
    <message>
        <source>该电池组已不在测量记录中。</source>
        <translation>That string is no longer in the measurement log.</translation>
    </message>
    <message>
        <source>没有电池组 %1（格式：站点/电池组）。</source>
        <translation>No string %1 (written SITE/STRING).</translation>
    </message>
    <message>
        <source>无法继续该巡检。</source>
        <translation>Cannot resume that round.</translation>
    </message>
    <message>
        <source>无法继续该巡检：%1</source>
        <translation>Cannot resume that round: %1</translation>
    </message>
    <message>
        <source>没有第 %1 节。</source>
        <translation>There is no block %1.</translation>
    </message>
    <message>
        <source>请先选择电池组并开始巡检。</source>
        <translation>Choose a string and start a round first.</translation>
    </message>
    <message>
        <source>没有当前读数：请检查表笔和仪器的实时测量。</source>
        <translation>No current reading: check the probes and the instrument's live mode.</translation>
    </message>
    <message>
        <source>巡检已暂停或已结束：未采集。</source>
        <translation>The round is paused or finished: nothing taken.</translation>
    </message>
    <message>
        <source>电池组数据须为数字（不填则留空）。</source>
        <translation>The string figures must be numbers (or left empty).</translation>
    </message>
    <message>
        <source>电池组数据已保存</source>
        <translation>String figures saved</translation>
    </message>
    <message>
        <source>选择站点和电池组，然后开始新巡检</source>
        <translation>Choose a site and a string, then start a new round</translation>
    </message>
    <message>
        <source>/ %1 节</source>
        <translation>/ %1 blocks</translation>
    </message>
    <message>
        <source>上次 %1：%2 mΩ  %3 V</source>
        <translation>Last %1: %2 mΩ  %3 V</translation>
    </message>
    <message>
        <source>上次：无</source>
        <translation>Last: none</translation>
    </message>
    <message>
        <source>基准 %1 mΩ（%2）</source>
        <translation>Baseline %1 mΩ (%2)</translation>
    </message>
    <message>
        <source>基准：本次中位数</source>
        <translation>Baseline: this round's median</translation>
    </message>
    <message>
        <source>本次已测 %1 mΩ  %2 V（%3，%4）</source>
        <translation>This round: %1 mΩ  %2 V (%3, %4)</translation>
    </message>
    <message>
        <source>本次未测</source>
        <translation>Not measured this round</translation>
    </message>
    <message>
        <source>等待读数</source>
        <translation>Waiting for a reading</translation>
    </message>
    <message>
        <source>高于基准 %1  %2</source>
        <translation>%1 over baseline  %2</translation>
    </message>
    <message>
        <source>无读数</source>
        <translation>No reading</translation>
    </message>
    <message>
        <source>（无读数）</source>
        <translation> (no reading)</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>巡检中</source>
        <translation>in progress</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>已结束</source>
        <translation>finished</translation>
    </message>
    <message>
        <source>已测 %1 / %2 节 · %3</source>
        <translation>%1 / %2 blocks taken · %3</translation>
    </message>
    <message>
        <source>未正常结束</source>
        <translation>not ended properly</translation>
    </message>
    <message>
        <source>%1 / %2  %3  已测 %4 节（%5）</source>
        <translation>%1 / %2  %3  %4 blocks taken (%5)</translation>
    </message>
    <message>
        <source>巡检</source>
        <translation>Battery round</translation>
    </message>
    <message>
        <source>本次巡检</source>
        <translation>This round</translation>
    </message>
    <message>
        <source>电池组概览</source>
        <translation>String overview</translation>
    </message>
    <message>
        <source>巡检报告PDF</source>
        <translation>Round report PDF</translation>
    </message>
    <message>
        <source>还没有可以打印的巡检：请先测量。</source>
        <translation>No round to print yet: measure first.</translation>
    </message>
    <message>
        <source>该巡检无法读取，未生成报告。</source>
        <translation>This round cannot be read: no report made.</translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation>Could not save: %1: %2</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>更换电池...</source>
        <translation>Replace battery...</translation>
    </message>
    <message>
        <source>换下表中所选的一节（未选时为当前一节），装入新电池</source>
        <translation>Take out the block chosen in the table (or the block offered) and put in a new battery</translation>
    </message>
</context>
<context>
    <name>Rounds</name>
    <message>
        <source>内阻高于基准 %1 %，达到更换限 %2 %</source>
        <translation>Resistance %1 % above baseline, at or over the replace level of %2 %</translation>
    </message>
    <message>
        <source>内阻高于基准 %1 %，达到注意限 %2 %</source>
        <translation>Resistance %1 % above baseline, at or over the check level of %2 %</translation>
    </message>
    <message>
        <source>内阻高于本次中位数 %1 %，达到偏差限 %2 %</source>
        <translation>Resistance %1 % above the round's median, at or over the deviation limit of %2 %</translation>
    </message>
    <message>
        <source>电压 %1 V 低于下限 %2 V</source>
        <translation>Voltage %1 V below the minimum of %2 V</translation>
    </message>
    <message>
        <source>电压 %1 V 高于上限 %2 V</source>
        <translation>Voltage %1 V above the maximum of %2 V</translation>
    </message>
    <message>
        <source>报警限不是数字</source>
        <translation>An alarm limit is not a number</translation>
    </message>
    <message>
        <source>注意限须大于 0 %</source>
        <translation>The check level must be above 0 %</translation>
    </message>
    <message>
        <source>更换限须高于注意限</source>
        <translation>The replace level must be above the check level</translation>
    </message>
    <message>
        <source>中位数偏差限须大于 0 %</source>
        <translation>The median deviation limit must be above 0 %</translation>
    </message>
    <message>
        <source>电压限不能为负</source>
        <translation>Voltage limits cannot be negative</translation>
    </message>
    <message>
        <source>电压下限高于上限</source>
        <translation>The minimum voltage is above the maximum</translation>
    </message>
    <message>
        <source>偏差和电压的报警等级须为注意或更换</source>
        <translation>The deviation and voltage rules must give Check or Replace</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>更换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>常用（注意 +25 %，更换 +50 %）</source>
        <translation>Common (check +25 %, replace +50 %)</translation>
    </message>
    <message>
        <source>提早注意（注意 +20 %，更换 +50 %）</source>
        <translation>Early check (check +20 %, replace +50 %)</translation>
    </message>
    <message>
        <source>推迟注意（注意 +30 %，更换 +50 %）</source>
        <translation>Late check (check +30 %, replace +50 %)</translation>
    </message>
    <message>
        <source>基准巡检 %1 不是本组的巡检</source>
        <translation>Baseline round %1 is not a round of this string</translation>
    </message>
    <message>
        <source>电池“%1”的参考内阻不是正数</source>
        <translation>The reference resistance of battery “%1” is not a positive number</translation>
    </message>
    <message>
        <source>基准巡检</source>
        <translation>Baseline round</translation>
    </message>
    <message>
        <source>厂家参考值</source>
        <translation>Maker's reference</translation>
    </message>
    <message>
        <source>更换后首次巡检</source>
        <translation>First round after replacement</translation>
    </message>
    <message>
        <source>本次中位数</source>
        <translation>Round median</translation>
    </message>
    <message>
        <source>第%1节不在本组 1..%2 之内</source>
        <translation>Block %1 is not within this string's 1..%2</translation>
    </message>
    <message>
        <source>第%1节没有电池编号</source>
        <translation>Block %1 has no battery ID</translation>
    </message>
    <message>
        <source>第%1节的内阻不是正数</source>
        <translation>The resistance of block %1 is not a positive number</translation>
    </message>
    <message>
        <source>第%1节的电压不是数字或为负</source>
        <translation>The voltage of block %1 is not a number or is negative</translation>
    </message>
    <message>
        <source>第%1节的温度不是数字</source>
        <translation>The temperature of block %1 is not a number</translation>
    </message>
    <message>
        <source>浮充电压不是数字或为负</source>
        <translation>The float voltage is not a number or is negative</translation>
    </message>
    <message>
        <source>浮充电流不是数字</source>
        <translation>The float current is not a number</translation>
    </message>
    <message>
        <source>室温不是数字</source>
        <translation>The room temperature is not a number</translation>
    </message>
    <message>
        <source>没有这次巡检</source>
        <translation>No such round</translation>
    </message>
    <message>
        <source>电池节数须在 1..%1 之间</source>
        <translation>The block count must be within 1..%1</translation>
    </message>
    <message>
        <source>巡检编号 %1 重复</source>
        <translation>Round ID %1 appears twice</translation>
    </message>
    <message>
        <source>一次巡检的测量超过 %1 次</source>
        <translation>A round holds more than %1 readings</translation>
    </message>
    <message>
        <source>拟合点数须在 %1..%2 之间</source>
        <translation>The fit's points must be within %1..%2</translation>
    </message>
    <message>
        <source>置信度须在 0 和 1 之间</source>
        <translation>The confidence must be between 0 and 1</translation>
    </message>
    <message>
        <source>电池“%1”没有在第%2节测过</source>
        <translation>Battery “%1” was never measured at block %2</translation>
    </message>
    <message>
        <source>少于 %1 个点，不画拟合线</source>
        <translation>Fewer than %1 points: no fitted line</translation>
    </message>
    <message>
        <source>各点在同一天，不画拟合线</source>
        <translation>All points on one date: no fitted line</translation>
    </message>
    <message>
        <source>以本次中位数为基准，不预测更换日期</source>
        <translation>Compared with the round median: no replace date forecast</translation>
    </message>
    <message>
        <source>内阻没有上升趋势，不预测更换日期</source>
        <translation>Resistance is not rising: no replace date forecast</translation>
    </message>
    <message>
        <source>内阻上升不显著，更换日期无法估计</source>
        <translation>The rise is not significant: the replace date cannot be estimated</translation>
    </message>
    <message>
        <source>按拟合线，%1 年内达不到更换限</source>
        <translation>On the fitted line the replace level is not reached within %1 years</translation>
    </message>
    <message>
        <source>拟合线已于 %1 达到更换限（%2 % 区间：不早于 %3）</source>
        <translation>The fitted line reached the replace level on %1 (%2 % interval: not before %3)</translation>
    </message>
    <message>
        <source>拟合线已于 %1 达到更换限（%2 % 区间：%3 至 %4）</source>
        <translation>The fitted line reached the replace level on %1 (%2 % interval: %3 to %4)</translation>
    </message>
    <message>
        <source>预计 %1 达到更换限（%2 % 区间：不早于 %3）</source>
        <translation>Replace level expected on %1 (%2 % interval: not before %3)</translation>
    </message>
    <message>
        <source>预计 %1 达到更换限（%2 % 区间：%3 至 %4）</source>
        <translation>Replace level expected on %1 (%2 % interval: %3 to %4)</translation>
    </message>
    <message>
        <source>读数过大，无法拟合</source>
        <translation>Readings too large to fit a line to</translation>
    </message>
</context>
<context>
    <name>SelfDischarge</name>
    <message>
        <source>合格</source>
        <translation>Within</translation>
    </message>
    <message>
        <source>超限</source>
        <translation>Over</translation>
    </message>
    <message>
        <source>压降 %1 mV，静置 %2 天，%3 mV/天</source>
        <translation>Drop %1 mV in %2 days, %3 mV/day</translation>
    </message>
    <message>
        <source>压降 %1 mV，静置 %2 天，%3 mV/天 %4 %5 mV/天：合格</source>
        <translation>Drop %1 mV in %2 days, %3 mV/day %4 %5 mV/day: within</translation>
    </message>
    <message>
        <source>压降 %1 mV，静置 %2 天，%3 mV/天 %4 %5 mV/天：超限</source>
        <translation>Drop %1 mV in %2 days, %3 mV/day %4 %5 mV/day: over</translation>
    </message>
    <message>
        <source>电池 %1 没有档案：未记录</source>
        <translation>Battery %1 has no record: not recorded</translation>
    </message>
    <message>
        <source>此前没有电压可比较：未记录</source>
        <translation>No earlier voltage to compare with: not recorded</translation>
    </message>
    <message>
        <source>距上次测量不足 %1 天，%2 后可复测：未记录</source>
        <translation>Less than %1 days since the earlier voltage; measure again after %2: not recorded</translation>
    </message>
    <message>
        <source>电压读数无效：未记录</source>
        <translation>The voltage reading is not valid: not recorded</translation>
    </message>
</context>
<context>
    <name>ServerTexts</name>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>找不到服务器主机</source>
        <translation>Server host not found</translation>
    </message>
    <message>
        <source>服务器拒绝连接（未运行或端口不对）</source>
        <translation>Server refused the connection (not running, or a wrong port)</translation>
    </message>
    <message>
        <source>服务器无应答</source>
        <translation>Server does not answer</translation>
    </message>
    <message>
        <source>身份验证失败</source>
        <translation>Authentication failed</translation>
    </message>
    <message>
        <source>TLS 加密连接失败</source>
        <translation>TLS connection failed</translation>
    </message>
    <message>
        <source>服务器的数据库版本比本程序新</source>
        <translation>The server's schema is newer than this program</translation>
    </message>
    <message>
        <source>另一台电脑在用本工位的编号</source>
        <translation>Another computer uses this bench's ID</translation>
    </message>
    <message>
        <source>无法使用服务器</source>
        <translation>Cannot use the server</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>服务器：已同步</source>
        <translation>Server: in sync</translation>
    </message>
    <message>
        <source>服务器离线，%1 条待上传</source>
        <translation>Server offline, %1 waiting to upload</translation>
    </message>
    <message>
        <source>服务器：在线，%1 条待上传</source>
        <translation>Server online, %1 waiting to upload</translation>
    </message>
    <message>
        <source>服务器：%1</source>
        <translation>Server: %1</translation>
    </message>
    <message>
        <source>服务器不可用，显示的是本机数据（%1）</source>
        <translation>Server unavailable: showing this bench's own data (%1)</translation>
    </message>
</context>
<context>
    <name>SessionReport</name>
    <message>
        <source>开始</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>未结束</source>
        <translation>Not finished</translation>
    </message>
    <message>
        <source>电池数</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>内阻 平均 / 标准差 (mΩ)</source>
        <translation>R mean / SD (mΩ)</translation>
    </message>
    <message>
        <source>内阻 最小 / 最大 / 极差 (mΩ)</source>
        <translation>R min / max / range (mΩ)</translation>
    </message>
    <message>
        <source>电压 平均 / 最小 / 最大 (V)</source>
        <translation>V mean / min / max (V)</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>分选记录 %1：%2</source>
        <translation>Sorting session %1: %2</translation>
    </message>
    <message>
        <source>分选方案：%1</source>
        <translation>Grade profile: %1</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>占比</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>内阻分布</source>
        <translation>Resistance distribution</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>电池</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>温度(°C)</source>
        <translation>T(°C)</translation>
    </message>
</context>
<context>
    <name>Sorting</name>
    <message>
        <source>方案没有名称</source>
        <translation>A profile has no name</translation>
    </message>
    <message>
        <source>方案“%1”没有等级</source>
        <translation>Profile "%1" has no grade</translation>
    </message>
    <message>
        <source>方案“%1”有一个等级没有名称</source>
        <translation>Profile "%1" has a grade without a name</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：名称 Reject 留给不属于任何等级的电池</source>
        <translation>Profile "%1", grade "%2": the name Reject is kept for cells that meet no grade</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：名称重复</source>
        <translation>Profile "%1", grade "%2": the name is used twice</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：颜色须为 #RRGGBB</source>
        <translation>Profile "%1", grade "%2": the colour must be #RRGGBB</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：限值不是数字</source>
        <translation>Profile "%1", grade "%2": a limit is not a number</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：内阻下限高于上限</source>
        <translation>Profile "%1", grade "%2": R min is above R max</translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：电压下限高于上限</source>
        <translation>Profile "%1", grade "%2": V min is above V max</translation>
    </message>
    <message>
        <source>串联数和并联数至少为1</source>
        <translation>Series and parallel counts must be at least 1</translation>
    </message>
    <message>
        <source>电池不足：%1S%2P 需要 %3 节，所选等级只有 %4 节</source>
        <translation>Too few cells: %1S%2P needs %3, the chosen grades hold only %4</translation>
    </message>
    <message>
        <source>方案名称含有不能用于名称的字符 %1</source>
        <translation>The profile name holds %1, which a name may not hold</translation>
    </message>
    <message>
        <source>方案名称有 %1 个字符，最多 %2 个</source>
        <translation>The profile name has %1 characters, at most %2</translation>
    </message>
    <message>
        <source>方案“%1”有 %2 个等级，最多 %3 个</source>
        <translation>Profile "%1" has %2 grades, at most %3</translation>
    </message>
    <message>
        <source>方案“%1”的一个等级名称含有不能用于名称的字符 %2</source>
        <translation>Profile "%1": a grade name holds %2, which a name may not hold</translation>
    </message>
    <message>
        <source>方案“%1”的一个等级名称有 %2 个字符，最多 %3 个</source>
        <translation>Profile "%1": a grade name has %2 characters, at most %3</translation>
    </message>
    <message>
        <source>%1 节电池的内阻、电压或容量无效，未使用</source>
        <translation>%1 cells with an invalid R, V or capacity were left out</translation>
    </message>
    <message>
        <source>%1 节电池的内阻超过单节上限，未使用</source>
        <translation>%1 cells above the cell R limit were left out</translation>
    </message>
    <message>
        <source>电池不足：%1S%2P 需要 %3 节，可用的只有 %4 节</source>
        <translation>Too few cells: %1S%2P needs %3, only %4 can be used</translation>
    </message>
    <message>
        <source>%1 节电池没有容量，只按内阻配组</source>
        <translation>%1 cells have no capacity: matched on R only</translation>
    </message>
    <message>
        <source>组内压差上限须为不小于0的数</source>
        <translation>The group voltage spread limit must be a number of 0 or more</translation>
    </message>
    <message>
        <source>单节内阻上限须大于0</source>
        <translation>The cell R limit must be above 0</translation>
    </message>
    <message>
        <source>容量权重须在0到1之间</source>
        <translation>The capacity weight must be between 0 and 1</translation>
    </message>
    <message>
        <source>电池包的数据不完整，无法替换</source>
        <translation>The pack's data is incomplete: no replacement can be proposed</translation>
    </message>
    <message>
        <source>要替换的电池不在这个电池包里</source>
        <translation>The cell to replace is not in this pack</translation>
    </message>
</context>
<context>
    <name>StringOverviewPanel</name>
    <message>
        <source>节</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Battery ID</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>R (mΩ)</translation>
    </message>
    <message>
        <source>高于基准</source>
        <translation>Over base</translation>
    </message>
    <message>
        <source>高于中位数</source>
        <translation>Over median</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>上次 (mΩ)</source>
        <translation>Last (mΩ)</translation>
    </message>
    <message>
        <source>还没有巡检数据。</source>
        <translation>No round measured yet.</translation>
    </message>
    <message>
        <source>%1 的巡检：OK %2 节，注意 %3 节，更换 %4 节，未测 %5 节；中位数 %6 mΩ</source>
        <translation>Round of %1: OK %2, check %3, replace %4, not measured %5; median %6 mΩ</translation>
    </message>
    <message>
        <source>选择一节电池查看其趋势。</source>
        <translation>Choose a block to see its trend.</translation>
    </message>
    <message>
        <source>第 %1 节 %2：%3 次巡检</source>
        <translation>Block %1 %2: %3 rounds</translation>
    </message>
    <message>
        <source>；拟合最近 %1 次，每月 %2 mΩ</source>
        <translation>; line over the last %1, %2 mΩ a month</translation>
    </message>
</context>
<context>
    <name>TrendChart</name>
    <message>
        <source>时间 (s)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation>Resistance (mΩ)</translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation>Voltage (V)</translation>
    </message>
</context>
<context>
    <name>WorkbenchCellsModel</name>
    <message>
        <source>离群值：与平均内阻相差超过3个标准差</source>
        <translation>Outlier: more than 3 standard deviations from the mean resistance</translation>
    </message>
    <message>
        <source>手动采集</source>
        <translation>Captured by hand</translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>Temp(℃)</translation>
    </message>
    <message>
        <source>仪器判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>复测次数</source>
        <translation>Retests</translation>
    </message>
    <message>
        <source>已测</source>
        <translation>Tested</translation>
    </message>
    <message>
        <source>电池档案中已有此电池（本次采集之前）</source>
        <translation>This battery was on record before this capture</translation>
    </message>
    <message>
        <source>，上次测量 %1</source>
        <translation>, last measured %1</translation>
    </message>
    <message>
        <source>。双击打开其档案。</source>
        <translation>. Double-click to open its record.</translation>
    </message>
    <message>
        <source>档案记录</source>
        <translation>On record</translation>
    </message>
</context>
<context>
    <name>WorkbenchController</name>
    <message>
        <source>测量记录不可用：电池数据只保存在本窗口中，请及时导出。</source>
        <translation>Measurement log not available: the cells are kept only in this window; export them in time.</translation>
    </message>
    <message>
        <source>写入测量记录失败: %1。</source>
        <translation>Writing to the measurement log failed: %1. </translation>
    </message>
    <message>
        <source>写入测量记录失败: %1</source>
        <translation>Writing to the measurement log failed: %1</translation>
    </message>
    <message>
        <source>无法写入测量记录: %1。</source>
        <translation>Cannot write to the measurement log: %1. </translation>
    </message>
    <message>
        <source>读取测量记录失败: %1</source>
        <translation>Reading the measurement log failed: %1</translation>
    </message>
    <message>
        <source>前缀未采用：%1</source>
        <translation>Prefix not taken: %1</translation>
    </message>
    <message>
        <source>编号未采用：%1</source>
        <translation>ID not taken: %1</translation>
    </message>
</context>
<context>
    <name>WorkbenchExport</name>
    <message>
        <source>电池编号</source>
        <translation>Cell ID</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation>Temp(℃)</translation>
    </message>
    <message>
        <source>仪器判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>复测次数</source>
        <translation>Retests</translation>
    </message>
    <message>
        <source>离群</source>
        <translation>Outlier</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>会话</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation>Grade profile</translation>
    </message>
    <message>
        <source>电池数</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>极差</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>占比(%)</source>
        <translation>Share(%)</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>内阻下限(mΩ)</source>
        <translation>R min(mΩ)</translation>
    </message>
    <message>
        <source>内阻上限(mΩ)</source>
        <translation>R max(mΩ)</translation>
    </message>
    <message>
        <source>电压下限(V)</source>
        <translation>V min(V)</translation>
    </message>
    <message>
        <source>电压上限(V)</source>
        <translation>V max(V)</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>电池</source>
        <translation>Cell</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>分组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>组包时间</source>
        <translation>Made</translation>
    </message>
    <message>
        <source>串并</source>
        <translation>S×P</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>manual</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>已撤销</source>
        <translation>taken back</translation>
    </message>
    <message>
        <source>已被复测</source>
        <translation>retested</translation>
    </message>
    <message>
        <source>复测</source>
        <translation>retest</translation>
    </message>
</context>
<context>
    <name>WorkbenchWindow</name>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>电池编号:</source>
        <translation>Cell ID:</translation>
    </message>
    <message>
        <source>前缀</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>下一号</source>
        <translation>Next no.</translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>编辑…</source>
        <translation>Edit…</translation>
    </message>
    <message>
        <source>新建分选</source>
        <translation>New session</translation>
    </message>
    <message>
        <source>结束分选</source>
        <translation>End session</translation>
    </message>
    <message>
        <source>导出工作簿</source>
        <translation>Export workbook</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>组包…</source>
        <translation>Build pack…</translation>
    </message>
    <message>
        <source>按等级挑选电池，组成串并联电池组</source>
        <translation>Pick cells by grade into a series-parallel pack</translation>
    </message>
    <message>
        <source>采样间隔</source>
        <translation>Poll every</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>上一节电池</source>
        <translation>Last cell</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>电池数</source>
        <translation>Cells</translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation>R(mΩ)</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>V(V)</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>极差</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>等级</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>占比</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>离群值（超过3个标准差）</source>
        <translation>Outliers (over 3 standard deviations)</translation>
    </message>
    <message>
        <source>分选方案“%1”将用于下一个分选会话（本会话已有电池）。</source>
        <translation>Profile "%1" will be used from the next session (this session already holds cells).</translation>
    </message>
    <message>
        <source>新的分选会话 %1</source>
        <translation>New session %1</translation>
    </message>
    <message>
        <source>分选会话 %1 已结束（%2 节电池）。按“新建分选”开始下一批。</source>
        <translation>Session %1 ended (%2 cells). Press "New session" to start the next batch.</translation>
    </message>
    <message>
        <source>继续分选会话 %1（%2 节电池）</source>
        <translation>Resumed session %1 (%2 cells)</translation>
    </message>
    <message>
        <source>；此前采集的 %1 节电池保存在会话 %2 中</source>
        <translation>; the %1 cells captured before are kept in session %2</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>实时 %1 %2  %3 V</source>
        <translation>Live %1 %2  %3 V</translation>
    </message>
    <message>
        <source>没有进行中的分选会话：请按“新建分选”。</source>
        <translation>No session in progress: press "New session".</translation>
    </message>
    <message>
        <source>没有可采集的读数（表笔未接触电池）。</source>
        <translation>No reading to capture (the probes are not on a cell).</translation>
    </message>
    <message>
        <source>已撤销 %1，请重新测量该电池。</source>
        <translation>Took back %1; measure that cell again.</translation>
    </message>
    <message>
        <source>没有可撤销的采集。</source>
        <translation>No capture to take back.</translation>
    </message>
    <message>
        <source>自动采集已恢复。</source>
        <translation>Hands-free capture resumed.</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>本会话还没有电池可导出。</source>
        <translation>This session has no cells to export yet.</translation>
    </message>
    <message>
        <source>继续采集</source>
        <translation>Resume capture</translation>
    </message>
    <message>
        <source>暂停采集</source>
        <translation>Pause capture</translation>
    </message>
    <message>
        <source>会话 %1 · 方案 %2</source>
        <translation>Session %1 · profile %2</translation>
    </message>
    <message>
        <source>电池分选</source>
        <translation>Cell sorting</translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation>Live mode</translation>
    </message>
    <message>
        <source>按新方案重新分级</source>
        <translation>Regrade by the edited profile</translation>
    </message>
    <message>
        <source>保持原分级</source>
        <translation>Keep the grades</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>不继续这些会话，在当前会话中分选</source>
        <translation>Do not resume these sessions; sort on in the current one</translation>
    </message>
    <message>
        <source>扫码枪扫码或输入编号后按回车，下一节电池即用此编号；Esc 恢复；F2 手动采集</source>
        <translation>Scan a code or type an ID and press Enter: the next cell takes it; Esc brings the shown ID back; F2 captures by hand</translation>
    </message>
    <message>
        <source>手动采集 (F2)</source>
        <translation>Capture (F2)</translation>
    </message>
    <message>
        <source>采集表笔上的读数（键盘 F2）</source>
        <translation>Capture the reading on the probes (key F2)</translation>
    </message>
    <message>
        <source>暂停自动采集；F2 仍可手动采集</source>
        <translation>Pause hands-free capture; F2 still captures by hand</translation>
    </message>
    <message>
        <source>分选方案已保存到 %1。</source>
        <translation>Grade profiles saved to %1. </translation>
    </message>
    <message>
        <source>新的分选会话使用修改后的方案。</source>
        <translation>New sessions use the edited profiles.</translation>
    </message>
    <message>
        <source>本会话还没有电池，已改用修改后的方案“%1”。</source>
        <translation>This session holds no cell yet: it now grades by the edited profile "%1".</translation>
    </message>
    <message>
        <source>本会话仍按修改前的方案分级；下一个分选会话使用修改后的方案。</source>
        <translation>This session still grades by the profile as it was; the next session uses the edited one.</translation>
    </message>
    <message>
        <source>本会话的方案“%1”已改名或删除，本会话仍按原方案分级。</source>
        <translation>This session's profile "%1" was renamed or removed; the session grades by it as it was.</translation>
    </message>
    <message>
        <source>重新分级失败，分级未改变：%1</source>
        <translation>Regrading failed, no grade changed: %1</translation>
    </message>
    <message>
        <source>已按修改后的方案重新分级：%1 节电池的等级改变，原等级保存在测量记录中。</source>
        <translation>Regraded by the edited profile: %1 cells changed grade; the old grades are kept in the measurement log.</translation>
    </message>
    <message>
        <source>本会话保持原分级；下一个分选会话使用修改后的方案。</source>
        <translation>This session keeps its grades; the next session uses the edited profile.</translation>
    </message>
    <message>
        <source>分选方案“%1”已修改：本会话的 %2 节电池仍按修改前的方案分级。</source>
        <translation>Profile "%1" was edited: this session's %2 cells are still graded by it as it was.</translation>
    </message>
    <message>
        <source>无法继续会话 %1：其分选方案无法读取（%2）。电池数据仍在测量记录中。</source>
        <translation>Cannot resume session %1: its grade profile cannot be read (%2). Its cells stay in the measurement log.</translation>
    </message>
    <message>
        <source>无法继续会话 %1：测量记录读取失败（%2）。</source>
        <translation>Cannot resume session %1: reading the measurement log failed (%2).</translation>
    </message>
    <message>
        <source>无法继续会话 %1：测量记录中没有这个会话。</source>
        <translation>Cannot resume session %1: the measurement log does not hold it.</translation>
    </message>
    <message>
        <source>主窗口不在实时测量模式（历史数据）：没有实时读数，自动采集已停止。</source>
        <translation>The main window is not in live mode (history): no live readings, hands-free capture is held.</translation>
    </message>
    <message>
        <source>超过 3 秒未收到读数（仪器未连接、关机或线缆松动）：自动采集已停止，读数恢复后继续。</source>
        <translation>No reading for over 3 s (instrument not linked, off, or a loose cable): hands-free capture is held and goes on when readings return.</translation>
    </message>
    <message>
        <source>没有新的读数，不能采集（见窗口上方的提示）。</source>
        <translation>No fresh reading to capture (see the note at the top).</translation>
    </message>
    <message>
        <source>分选会话已结束，不能再撤销。如需改动，请继续该会话或新建分选。</source>
        <translation>The session is finished: nothing can be taken back. Resume it, or start a new session.</translation>
    </message>
    <message>
        <source>无法撤销 %1：测量记录写入失败（%2）。</source>
        <translation>Cannot take back %1: writing to the measurement log failed (%2).</translation>
    </message>
    <message>
        <source>自动采集已暂停；F2 仍可手动采集。</source>
        <translation>Hands-free capture paused; F2 still captures by hand.</translation>
    </message>
    <message>
        <source>下一节电池的编号: %1</source>
        <translation>Next cell's ID: %1</translation>
    </message>
    <message>
        <source>组包 %1S%2P</source>
        <translation>Pack %1S%2P</translation>
    </message>
    <message>
        <source>组包已过期</source>
        <translation>Pack out of date</translation>
    </message>
    <message>
        <source>组包中的电池已撤销、复测或重新分级：导出时不含分组，请重新组包。</source>
        <translation>Cells of the pack were taken back, retested or regraded: exports leave its groups out; build it again.</translation>
    </message>
    <message>
        <source>（组包已过期，未导出分组）</source>
        <translation> (the pack is out of date; its groups were left out)</translation>
    </message>
    <message>
        <source>%1（%2 节电池，最后采集 %3）</source>
        <translation>%1 (%2 cells, last capture %3)</translation>
    </message>
    <message>
        <source>上次的分选会话 %1未结束</source>
        <translation>An earlier sorting session is not finished: %1</translation>
    </message>
    <message>
        <source>%1 个分选会话未结束（最新的在前）：</source>
        <translation>%1 sorting sessions are not finished (newest first):</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>自放电复测</source>
        <translation>Self-discharge</translation>
    </message>
    <message>
        <source>自放电复测：扫描或输入电池编号，再测量，与其至少静置规定天数前的电压比较</source>
        <translation>Self-discharge: scan or type a battery's ID, then measure it; compared with its voltage at least the profile's rest earlier</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Within</translation>
    </message>
    <message>
        <source>超限</source>
        <translation>Over</translation>
    </message>
    <message>
        <source>%1   %2 mV/天</source>
        <translation>%1   %2 mV/day</translation>
    </message>
    <message>
        <source>压降 %1 mV · 静置 %2 天
上次 %3 V（%4）· 本次 %5 V</source>
        <translation>Drop %1 mV · rest %2 days
before %3 V (%4) · now %5 V</translation>
    </message>
    <message>
        <source> · 限值 %1 mV/天</source>
        <translation> · limit %1 mV/day</translation>
    </message>
    <message>
        <source> · 综合等级 %1</source>
        <translation> · combined grade %1</translation>
    </message>
    <message>
        <source>档案：%1</source>
        <translation>On record: %1</translation>
    </message>
    <message>
        <source>（上次测量 %1）</source>
        <translation> (last measured %1)</translation>
    </message>
    <message>
        <source>自放电复测：扫描或输入电池编号，再将表笔接到电池上（与至少 %1 天前的电压比较）。</source>
        <translation>Self-discharge: scan or type a battery's ID, then put the probes on it (compared with its voltage at least %1 days earlier).</translation>
    </message>
    <message>
        <source>电池分选：稳定的读数即采集为本会话的电池。</source>
        <translation>Sorting: a stable reading is captured as a cell of this session.</translation>
    </message>
    <message>
        <source>扫描或输入要复测的电池编号</source>
        <translation>Scan or type the ID of the battery to re-measure</translation>
    </message>
    <message>
        <source>本次读数未记录。</source>
        <translation> This reading was not recorded.</translation>
    </message>
    <message>
        <source>电池 %1：上次电压 %2 V（%3，已静置 %4 天）。请测量。</source>
        <translation>Battery %1: last voltage %2 V (%3, %4 days ago). Measure it now.</translation>
    </message>
    <message>
        <source>，合格</source>
        <translation>, within the limit</translation>
    </message>
    <message>
        <source>，超过限值 %1 mV/天</source>
        <translation>, over the limit of %1 mV/day</translation>
    </message>
    <message>
        <source>电池 %1：自放电 %2 mV/天（压降 %3 mV，静置 %4 天）%5。已记入电池档案。</source>
        <translation>Battery %1: self-discharge %2 mV/day (drop %3 mV, rest %4 days)%5. Kept in its record.</translation>
    </message>
    <message>
        <source>自放电复测：请先扫描或输入电池编号，再测量。</source>
        <translation>Self-discharge: scan or type the battery's ID first, then measure it.</translation>
    </message>
    <message>
        <source>电池档案中没有编号 %1，请检查编号。</source>
        <translation>No battery %1 on record; check the ID.</translation>
    </message>
    <message>
        <source>电池 %1 没有先前测得的电压，无法计算自放电。</source>
        <translation>Battery %1 has no earlier voltage; its self-discharge cannot be worked out.</translation>
    </message>
    <message>
        <source>电池 %1 静置不足 %2 天：%3 之后才能复测。</source>
        <translation>Battery %1 has rested less than %2 days: it can be re-measured after %3.</translation>
    </message>
    <message>
        <source>测量记录不可用，无法自放电复测。</source>
        <translation>The measurement log is not available; no self-discharge re-measure.</translation>
    </message>
    <message>
        <source>测量记录读写失败（%1），自放电结果未记录。</source>
        <translation>The measurement log failed (%1); the self-discharge result was not recorded.</translation>
    </message>
    <message>
        <source>这节电池未写入测量记录，没有档案可打开。</source>
        <translation>This cell is not in the measurement log; it has no record to open.</translation>
    </message>
    <message>
        <source>电池档案不可用。</source>
        <translation>Battery records are not available.</translation>
    </message>
    <message>
        <source>自放电复测模式下不能撤销分选的采集。</source>
        <translation>Sorting captures cannot be taken back in the self-discharge mode.</translation>
    </message>
    <message>
        <source>打印标签…</source>
        <translation>Print labels…</translation>
    </message>
    <message>
        <source>为本会话的电池打印标签（条码为电池编号）</source>
        <translation>Labels for this session's cells (the barcode is the cell ID)</translation>
    </message>
    <message>
        <source>本会话还没有带编号的电池可打印标签。</source>
        <translation>This session has no cell with an ID to label yet.</translation>
    </message>
    <message>
        <source>分选会话 %1</source>
        <translation>Sorting session %1</translation>
    </message>
</context>
<context>
    <name>varnodek::PortDiagnosisDialog</name>
    <message>
        <source>串口诊断</source>
        <translation>Port diagnosis</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>详情</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>解决办法</source>
        <translation>Fix</translation>
    </message>
    <message>
        <source>重新检查</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>正在检查…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>检查已停止</source>
        <translation>Check stopped</translation>
    </message>
    <message>
        <source>正在检查 %1…</source>
        <translation>Checking %1…</translation>
    </message>
    <message>
        <source>检查完成：在 %1 找到仪器</source>
        <translation>Check done: instrument found on %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>检查完成：本程序已通过 %1 连接仪器</source>
        <translation>Check done: this program is linked to the instrument through %1</translation>
    </message>
    <message>
        <source>检查完成：未找到仪器，请按各行的解决办法处理</source>
        <translation>Check done: no instrument found; follow the fix on each row</translation>
    </message>
    <message>
        <source>%1（PID %2）打开了此端口</source>
        <translation>%1 (PID %2) has this port open</translation>
    </message>
    <message>
        <source>没有 com%1 链接，也没有第 %1 个串口设备</source>
        <translation>No com%1 link and no serial device number %1</translation>
    </message>
    <message>
        <source>路径不存在（%1）</source>
        <translation>The path does not exist (%1)</translation>
    </message>
    <message>
        <source>链接的目标不存在（%1）</source>
        <translation>The link's target does not exist (%1)</translation>
    </message>
    <message>
        <source>%1；当前用户不在 dialout 组中</source>
        <translation>%1; this user is not in the dialout group</translation>
    </message>
    <message>
        <source>%1；已加入 dialout 组，本次登录尚未生效</source>
        <translation>%1; added to the dialout group, not yet in effect for this login</translation>
    </message>
    <message>
        <source>%1；当前用户已在 dialout 组中</source>
        <translation>%1; this user is in the dialout group</translation>
    </message>
    <message>
        <source>已发出连接请求，%1 ms 内无应答</source>
        <translation>Link request sent, no answer within %1 ms</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>仪器应答了连接请求</source>
        <translation>The instrument answered the link request</translation>
    </message>
    <message>
        <source>本程序正通过此端口连接仪器，未检查</source>
        <translation>This program is linked to the instrument through this port; not checked</translation>
    </message>
    <message>
        <source>没有 com%1–com%2 链接，也没有第 %1–%2 个串口设备</source>
        <translation>No com%1–com%2 links and no serial devices number %1–%2</translation>
    </message>
</context>
<context>
    <name>varnodek::ServerDialog</name>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>数据库</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>密码文件</source>
        <translation>Password file</translation>
    </message>
    <message>
        <source>服务名</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>TLS 模式</source>
        <translation>TLS mode</translation>
    </message>
    <message>
        <source>工作台名称</source>
        <translation>Bench name</translation>
    </message>
    <message>
        <source>工作台编号</source>
        <translation>Bench ID</translation>
    </message>
    <message>
        <source>数据库服务器</source>
        <translation>Database server</translation>
    </message>
    <message>
        <source>测试连接</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>空：不使用服务器</source>
        <translation>Empty: no server</translation>
    </message>
    <message>
        <source>设置有误：%1</source>
        <translation>Settings not valid: %1</translation>
    </message>
    <message>
        <source>未设置主机或服务名：本机只使用自己的记录</source>
        <translation>No host or service set: this bench uses its own log only</translation>
    </message>
    <message>
        <source>正在连接……</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>连接成功：服务器上还没有数据表，本机第一次上传时建立</source>
        <translation>Connected: the server has no tables yet; this bench makes them on its first upload</translation>
    </message>
    <message>
        <source>连接成功：服务器数据库版本 %1</source>
        <translation>Connected: the server's schema is version %1</translation>
    </message>
    <message>
        <source>请填写工作台名称：各工作台的记录按它区分</source>
        <translation>Enter the bench's name: every bench's rows are told apart by it</translation>
    </message>
</context>
<context>
    <name>varnodek::TForm1</name>
    <message>
        <source>无法加载英文界面</source>
        <translation>Cannot load the English interface</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Functions</translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>历史数据</source>
        <translation>History</translation>
    </message>
    <message>
        <source>同步时间</source>
        <translation>Set clock</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>实时测量数据</source>
        <translation>Live reading</translation>
    </message>
    <message>
        <source>内阻:</source>
        <translation>R:</translation>
    </message>
    <message>
        <source>电压:</source>
        <translation>V:</translation>
    </message>
    <message>
        <source>温度:</source>
        <translation>T:</translation>
    </message>
    <message>
        <source>清空表格</source>
        <translation>Clear table</translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation>Saved %1</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Varnodek上位机 V%1 </source>
        <translation>Varnodek host V%1 </translation>
    </message>
    <message>
        <source>如需帮助，请联系我司技术支持！</source>
        <translation>For help, please contact our technical support!</translation>
    </message>
    <message>
        <source>感谢您使用我们的产品。</source>
        <translation>Thank you for using our product.</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation>Measurement log</translation>
    </message>
    <message>
        <source>记录实时数据</source>
        <translation>Log live readings</translation>
    </message>
    <message>
        <source>电池分选</source>
        <translation>Cell sorting</translation>
    </message>
    <message>
        <source>快速读取</source>
        <translation>Fast read</translation>
    </message>
    <message>
        <source>串口诊断</source>
        <translation>Port diagnosis</translation>
    </message>
    <message>
        <source>电池档案</source>
        <translation>Battery records</translation>
    </message>
    <message>
        <source>电池组包</source>
        <translation>Pack building</translation>
    </message>
    <message>
        <source>数据库服务器…</source>
        <translation>Database server…</translation>
    </message>
    <message>
        <source>巡检</source>
        <translation>Battery round</translation>
    </message>
    <message>
        <source>报告</source>
        <translation>Reports</translation>
    </message>
</context>
</TS>
