<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>korvel-cli</name>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>SN号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>记录容量</source>
        <translation>Capacity</translation>
    </message>
    <message>
        <source>记录次数</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>记录间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>启动时间</source>
        <translation>Start time</translation>
    </message>
    <message>
        <source>启动方式</source>
        <translation>Start mode</translation>
    </message>
    <message>
        <source>停止方式</source>
        <translation>Stop mode</translation>
    </message>
    <message>
        <source>工作状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>电池状态</source>
        <translation>Battery state</translation>
    </message>
    <message>
        <source>电池电量</source>
        <translation>Battery level</translation>
    </message>
    <message>
        <source>通道数</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1（%2%）</source>
        <translation>%1 (%2%)</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>on</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>off</translation>
    </message>
    <message>
        <source>通道%1：%2%3，量程 %4 … %5，报警 %6 … %7（%8）</source>
        <translation>Channel %1: %2 %3, range %4 … %5, alarm %6 … %7 (%8)</translation>
    </message>
    <message>
        <source>“%1”不是普通文件，不能保存到这里</source>
        <translation>"%1" is not a plain file; nothing is saved there</translation>
    </message>
    <message>
        <source>串口不可用：%1</source>
        <translation>The serial port cannot be used: %1</translation>
    </message>
    <message>
        <source>仪器拒绝下载：%1</source>
        <translation>The instrument refused the download: %1</translation>
    </message>
    <message>
        <source>同步时间失败</source>
        <translation>The instrument did not set its clock</translation>
    </message>
    <message>
        <source>同步时间成功</source>
        <translation>Clock set</translation>
    </message>
    <message>
        <source>已下载 %1/%2 条记录  %3%  剩余约 %4 秒</source>
        <translation>%1/%2 records fetched  %3%  about %4 s left</translation>
    </message>
    <message>
        <source>已中断，没有写入任何文件</source>
        <translation>Interrupted; no file was written</translation>
    </message>
    <message>
        <source>数据下载完毕，下载条数=%1</source>
        <translation>Download complete: %1 records</translation>
    </message>
    <message>
        <source>无法为模拟仪器创建伪终端</source>
        <translation>Cannot create a pseudo-terminal for the simulated instrument</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>无法写入文件：%1（文件夹不存在）</source>
        <translation>Cannot write the file: %1 (no such folder)</translation>
    </message>
    <message>
        <source>无法写入标准输出</source>
        <translation>Cannot write to standard output</translation>
    </message>
    <message>
        <source>无法连接到 %1：%2</source>
        <translation>Cannot connect to %1: %2</translation>
    </message>
    <message>
        <source>未找到串口，请检查串口设备是否妥当</source>
        <translation>No serial port found; check the serial adapter</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>连接超时，设备没有应答</source>
        <translation>No answer from the instrument (timed out)</translation>
    </message>
    <message>
        <source>无法保存下载记录：%1</source>
        <translation>Cannot keep the download: %1</translation>
    </message>
    <message>
        <source>无法读取保存的历史数据：%1</source>
        <translation>Cannot read the kept downloads: %1</translation>
    </message>
    <message>
        <source>数据校验失败，记录可能已被修改</source>
        <translation>The records fail their SHA-256 check: they may have been altered</translation>
    </message>
    <message>
        <source>没有这条保存的历史数据：%1</source>
        <translation>No kept download %1</translation>
    </message>
</context>
</TS>
