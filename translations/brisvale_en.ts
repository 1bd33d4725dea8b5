<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>HistoryText</name>
    <message>
        <source>本月</source>
        <translation>This month</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>月份</source>
        <translation>Month</translation>
    </message>
</context>
<context>
    <name>PlanWarnings</name>
    <message>
        <source>%1: 已用流量套餐的 %2 %</source>
        <translation>%1: %2 % of the data plan used</translation>
    </message>
    <message numerus="yes">
        <source>已用 %1 / %2, 剩余 %n 天</source>
        <translation>
            <numerusform>%1 of %2 used, %n day left</numerusform>
            <numerusform>%1 of %2 used, %n days left</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TGraphPage</name>
    <message>
        <source>没有可显示的适配器</source>
        <translation>No adapter to show</translation>
    </message>
</context>
<context>
    <name>THistoryPage</name>
    <message numerus="yes">
        <source>套餐 %1 至 %2, 剩余 %n 天, 每天 %3</source>
        <translation>
            <numerusform>Plan %1 to %2, %n day left, %3 a day</numerusform>
            <numerusform>Plan %1 to %2, %n days left, %3 a day</numerusform>
        </translation>
    </message>
    <message>
        <source>已用 %1 / %2 (%3 %)</source>
        <translation>%1 of %2 used (%3 %)</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>流量监控</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>流量图</source>
        <translation>Traffic graph</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>UnFreeze</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>总在最前</source>
        <translation>Stay On Top</translation>
    </message>
    <message>
        <source>清除计数</source>
        <translation>Clear counters</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>移除所有断开的适配器</source>
        <translation>Remove all vanished adapters</translation>
    </message>
    <message>
        <source>只显示硬件适配器</source>
        <translation>Hardware adapters only</translation>
    </message>
    <message>
        <source>适配器描述</source>
        <translation>Adapter description</translation>
    </message>
    <message>
        <source>MAC地址</source>
        <translation>MAC Address</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>开始时间:</source>
        <translation>Started at</translation>
    </message>
    <message>
        <source>持续时间:</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>下载</source>
        <comment>the traffic page&apos;s group</comment>
        <translation>IN (download)</translation>
    </message>
    <message>
        <source>当前流量/秒</source>
        <translation>Traffic / second</translation>
    </message>
    <message>
        <source>峰值流量/秒</source>
        <translation>Peak / second</translation>
    </message>
    <message>
        <source>平均流量/秒</source>
        <translation>Average / second</translation>
    </message>
    <message>
        <source>累计</source>
        <translation>TOTAL</translation>
    </message>
    <message>
        <source>上传</source>
        <comment>the traffic page&apos;s group</comment>
        <translation>OUT (upload)</translation>
    </message>
    <message>
        <source>本月下载</source>
        <translation>This month: download</translation>
    </message>
    <message>
        <source>本月上传</source>
        <translation>upload</translation>
    </message>
    <message>
        <source>本月合计</source>
        <translation>total</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>月份</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>合计</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>主页:</source>
        <translation>HomePage:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>EMail:</translation>
    </message>
    <message>
        <source>记住窗口</source>
        <translation>Remember the window</translation>
    </message>
</context>
<context>
    <name>TrafficStatus</name>
    <message>
        <source>连接, 运行</source>
        <translation>Connected, Running</translation>
    </message>
    <message>
        <source>连接, 不运行</source>
        <translation>Connected, NOT running</translation>
    </message>
    <message>
        <source>不连接, 运行</source>
        <translation>NOT connected, Running</translation>
    </message>
    <message>
        <source>不连接, 不运行</source>
        <translation>NOT connected, NOT running</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>下载 %1/秒 · 上传 %2/秒</source>
        <translation>Download %1/s · Upload %2/s</translation>
    </message>
    <message>
        <source>今日 下载 %1 · 上传 %2</source>
        <translation>Today: download %1 · upload %2</translation>
    </message>
    <message>
        <source>套餐 已用 %1 / %2 (%3 %)</source>
        <translation>Plan: %1 of %2 used (%3 %)</translation>
    </message>
</context>
<context>
    <name>brisvale::window::TrafficGraph</name>
    <message>
        <source>现在</source>
        <translation>now</translation>
    </message>
    <message>
        <source>%1分钟前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1 秒前</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
</context>
<context>
    <name>brisvale::window::TrayIcon</name>
    <message>
        <source>显示窗口</source>
        <translation>Show the window</translation>
    </message>
    <message>
        <source>总在最前</source>
        <translation>Stay On Top</translation>
    </message>
    <message>
        <source>关闭窗口时保留在托盘</source>
        <translation>Keep in the tray when closed</translation>
    </message>
    <message>
        <source>记住窗口</source>
        <translation>Remember the window</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
</TS>
