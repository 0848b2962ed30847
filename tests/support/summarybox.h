#pragma once
// The text of the box that ends an extraction, written out as the user reads
// it, for window tests to compare with.

#include <QString>

inline QString summaryBoxText(int latest, int previous, int removed, int added)
{
    return QStringLiteral("执行完毕！\r\n最新下载的宝贝地址一共有 %1 个；\r\n上次下载的宝贝地址一共有 %2 个；\r\n"
                          "一共删除重复 %3 个；\r\n处理完之后新的宝贝地址有 %4 个。")
        .arg(latest)
        .arg(previous)
        .arg(removed)
        .arg(added);
}
