// The registry's user pictures.
#include "AppRegistry.h"

#include "core/services/avatar/AvatarService.h"

namespace pelto::di {

services::AvatarService *AppRegistry::avatarServiceProvider() {
    if (!m_avatarService) {
        m_avatarService = new services::AvatarService(
            m_preferences, services::AvatarService::defaultBaseUrl(), this);
    }
    return m_avatarService;
}

} // namespace pelto::di
