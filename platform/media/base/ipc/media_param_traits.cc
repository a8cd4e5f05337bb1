/*
 * Moves a pixel format through a pickle as an int. Read leaves the output untouched when the int
 * is missing or names no format.
 */
#include "platform/media/base/ipc/media_param_traits.h"

namespace IPC {

void ParamTraits<media::VideoPixelFormat>::Write(base::Pickle* pickle, const param_type& value) {
  pickle->WriteInt(static_cast<int>(value));
}

bool ParamTraits<media::VideoPixelFormat>::Read(base::PickleIterator* iterator, param_type* value) {
  int raw = 0;
  if (!iterator->ReadInt(&raw) || !media::IsValidVideoPixelFormat(raw)) return false;
  *value = static_cast<param_type>(raw);
  return true;
}

}  // namespace IPC
