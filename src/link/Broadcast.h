#pragma once

#include <memory>
#include <string>

class GlobalData;

// UDP discovery of the units ("Ciao Mac ist hier" to port 4029 of every interface) and the
// receiver of the linked unit's status datagrams.
class Broadcast
{
public:
    Broadcast (std::string replyTag, std::shared_ptr<GlobalData> globalData);

    const std::string& GetReplyTag() const noexcept { return replyTag; }

private:
    const std::string replyTag;
    std::shared_ptr<GlobalData> globalData;
};
