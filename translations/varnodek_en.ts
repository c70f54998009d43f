<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Export</name>
    <message>
        <source>无法创建Xls文件，请确认是否安装EXCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistogramChart</name>
    <message>
        <source>内阻分布</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压分布</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池数</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryTable</name>
    <message>
        <source>编号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R_FW阈值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R_WP阈值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V_WP阈值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>判定结果</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HostApplication</name>
    <message>
        <source>未知错误</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HostController</name>
    <message>
        <source>同步成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同步失败，请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该存储器中无数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读存储器%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载完成。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1/%2 下载中...请勿关闭。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未收到数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快速读取失败，改为普通速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogKeeper</name>
    <message>
        <source>测量照常进行，但不写入测量记录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录已损坏，已移至 %1，并新建了测量记录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录文件 %1 不是测量记录，未作改动。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录 %1 由更新版本的程序建立，未作改动。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法打开测量记录 %1。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入测量记录失败: %1。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogWindow</name>
    <message>
        <source>进行中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已中止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>线路中断</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>存储器、端口或电池编号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>至</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>类别</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>存储器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出工作簿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录不可用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取测量记录失败: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 个会话, %2 次下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>存储器%1: %2 条记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 条实时数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先选择一个会话或一次下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackDialog</name>
    <message>
        <source>组包</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>使用的等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串联 × 并联</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅按内阻</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按内阻和电压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组内电压差上限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>生成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>并联内阻(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平均电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压差(mV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1S%2P：组间并联内阻差 %3 mΩ（%4%），%5 节备用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；各组电压差都在上限内</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；有的组电压差超过上限，无法通过交换满足</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。已保存到测量记录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileDialog</name>
    <message>
        <source>新方案</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻上限(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻下限(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压下限(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压上限(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新增</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案名称:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等级（自上而下，电池归入第一个符合的等级；限值含边界，内阻下限可空）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新增等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等级颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”第 %2 个等级：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 不是数字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>至少需要一个分选方案。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案名称“%1”重复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法保存分选方案 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileStore</name>
    <message>
        <source>不是有效的JSON: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缺少 &quot;profiles&quot; 列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有分选方案</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未作改动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已移至 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案文件 %1 有误（%2），%3，暂用示例方案。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReadingsTable</name>
    <message>
        <source>日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>单位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>判定结果</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Sorting</name>
    <message>
        <source>方案没有名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”没有等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”有一个等级没有名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：名称 Reject 留给不属于任何等级的电池</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：名称重复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：颜色须为 #RRGGBB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：限值不是数字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：内阻下限高于上限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方案“%1”的等级“%2”：电压下限高于上限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串联数和并联数至少为1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池不足：%1S%2P 需要 %3 节，所选等级只有 %4 节</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrendChart</name>
    <message>
        <source>时间 (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻 (mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkbenchCellsModel</name>
    <message>
        <source>离群值：与平均内阻相差超过3个标准差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手动采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池编号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仪器判定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复测次数</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkbenchController</name>
    <message>
        <source>测量记录不可用：电池数据只保存在本窗口中，请及时导出。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入测量记录: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入测量记录失败: %1。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入测量记录失败: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkbenchExport</name>
    <message>
        <source>电池编号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度(℃)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仪器判定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复测次数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离群</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>项目</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>会话</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平均值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最小值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最大值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占比(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻下限(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻上限(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压下限(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压上限(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>统计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分组</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkbenchWindow</name>
    <message>
        <source>继续</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池编号:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>扫码枪扫码或输入编号后按回车，下一节电池即用此编号；Esc 恢复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前缀</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下一号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新建分选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束分选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出工作簿</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组包…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按等级挑选电池，组成串并联电池组</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停自动采集；空格键仍可手动采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>采样间隔</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>趋势</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一节电池</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>统计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻(mΩ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平均值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最小值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最大值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>极差</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>等级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>占比</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离群值（超过3个标准差）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案“%1”将用于下一个分选会话（本会话已有电池）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选方案已保存到 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新的分选会话 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>分选会话 %1 已结束（%2 节电池）。按“新建分选”开始下一批。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法继续会话 %1：测量记录读取失败。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>继续分选会话 %1（%2 节电池）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>；此前采集的 %1 节电池保存在会话 %2 中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时 %1 %2  %3 V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有进行中的分选会话：请按“新建分选”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可采集的读数（表笔未接触电池）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已撤销 %1，请重新测量该电池。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可撤销的采集。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动采集已暂停；空格键仍可手动采集。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动采集已恢复。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本会话还没有电池可导出。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>继续采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停采集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>会话 %1 · 方案 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上次的分选会话 %1（%2 节电池）未结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池分选</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>varnodek::TForm1</name>
    <message>
        <source>无法加载英文界面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>功能</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时测量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>历史数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同步时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时测量数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内阻:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电压:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>温度:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空表格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已保存 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Varnodek上位机 V%1 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>如需帮助，请联系我司技术支持！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>感谢您使用我们的产品。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测量记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>记录实时数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电池分选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快速读取</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
