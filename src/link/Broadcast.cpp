#include "Broadcast.h"

#include "core/GlobalData.h"

Broadcast::Broadcast (std::string tag, std::shared_ptr<GlobalData> globalDataToUse)
    : replyTag (std::move (tag)), globalData (std::move (globalDataToUse))
{
}
