<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>rivelo</name>
    <message>
        <source>Brenic宏编程游戏鼠</source>
        <extracomment>The window title and the tray tip</extracomment>
        <translation>Brenic Macro Gaming Mouse</translation>
    </message>
    <message>
        <source>显示界面   </source>
        <extracomment>Tray menu</extracomment>
        <translation>Show window</translation>
    </message>
    <message>
        <source>退出驱动</source>
        <extracomment>Tray menu</extracomment>
        <translation>Exit driver</translation>
    </message>
    <message>
        <source>找不到配置文件</source>
        <extracomment>Message box</extracomment>
        <translation>Configuration file not found</translation>
    </message>
    <message>
        <source>加载ini错误！</source>
        <extracomment>Message box</extracomment>
        <translation>Error loading ini!</translation>
    </message>
    <message>
        <source>请插入【Brenic】USB鼠标</source>
        <extracomment>Message box</extracomment>
        <translation>Please plug in the [Brenic] USB mouse</translation>
    </message>
    <message>
        <source>取色键无效,请设置为其他键</source>
        <extracomment>Message box</extracomment>
        <translation>The colour key cannot be used; please choose another function</translation>
    </message>
    <message>
        <source>所选文件中没有配置（Config7），未导入</source>
        <extracomment>Message box</extracomment>
        <translation>The chosen file holds no profile (Config7); nothing was imported</translation>
    </message>
    <message>
        <source>所选文件不是宏文件，未导入</source>
        <extracomment>Message box</extracomment>
        <translation>The chosen file is not a macro file; nothing was imported</translation>
    </message>
    <message>
        <source>保存失败：</source>
        <extracomment>Message box; a reason follows</extracomment>
        <translation>Saving failed: </translation>
    </message>
    <message>
        <source>无法录制：键盘被占用（</source>
        <extracomment>Message box; a reason and a closing bracket follow</extracomment>
        <translation>Cannot record: the keyboard is taken (</translation>
    </message>
    <message>
        <source>仅录制本窗口的按键</source>
        <extracomment>Macro page</extracomment>
        <translation>Only keys typed into this window are recorded</translation>
    </message>
    <message>
        <source>选项前添加    </source>
        <extracomment>Step list menu</extracomment>
        <translation>Add before</translation>
    </message>
    <message>
        <source>选项后添加 </source>
        <extracomment>Step list menu</extracomment>
        <translation>Add after</translation>
    </message>
    <message>
        <source>左键   </source>
        <extracomment>Step list menu</extracomment>
        <translation>Left button</translation>
    </message>
    <message>
        <source>右键</source>
        <extracomment>Step list menu</extracomment>
        <translation>Right button</translation>
    </message>
    <message>
        <source>中键</source>
        <extracomment>Step list menu</extracomment>
        <translation>Middle button</translation>
    </message>
    <message>
        <source>按下  </source>
        <extracomment>Step list menu</extracomment>
        <translation>Press</translation>
    </message>
    <message>
        <source>释放</source>
        <extracomment>Step list menu</extracomment>
        <translation>Release</translation>
    </message>
    <message>
        <source>修改延迟</source>
        <extracomment>Step list menu</extracomment>
        <translation>Change delay</translation>
    </message>
    <message>
        <source>删除此项</source>
        <extracomment>Step list menu</extracomment>
        <translation>Delete this step</translation>
    </message>
    <message>
        <source>皮肤不可用，已使用自带皮肤</source>
        <extracomment>Status line</extracomment>
        <translation>Skin unusable; the shipped skin is used</translation>
    </message>
    <message>
        <source>宏按键到不了 Wayland 程序：请装 uinput 的 udev 规则</source>
        <extracomment>Status line</extracomment>
        <translation>Macro keys cannot reach Wayland programs: install the uinput udev rule</translation>
    </message>
    <message>
        <source>此桌面无法按窗口切换配置</source>
        <extracomment>Status line</extracomment>
        <translation>This desktop cannot switch profiles by window</translation>
    </message>
</context>
</TS>
