/* The "vktContacts" extension: the user's contacts. Fetch the table with
 * vktExtGet("vktContacts", &table, sizeof table). */
#ifndef VKT_CONTACTS_H
#define VKT_CONTACTS_H

#include "vkt/vkt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum vktContactsError {
  VKT_CONTACTS_ERR_NONE = 0,
  VKT_CONTACTS_ERR_PARAM = 1,
  VKT_CONTACTS_ERR_UNAVAIL = 5,
  VKT_CONTACTS_ERR_DEVICE = 6,
  VKT_CONTACTS_ERR_INSUFF = 1000,
  VKT_CONTACTS_ERR_ACCESS_DENIED = 1002
};

/* Fields 0-13 are stored; 14-43 are named only; other numbers are "Invalid". */
#define VKT_CONTACTS_FIELD_COUNT 44
/* vktContactsExt.getInt: whether the contacts can be read (always 1). */
#define VKT_CONTACTS_PROPERTY_AVAILABLE 1

typedef struct vktContactsExt {
  const char* (*errorGetString)(void);
  s32 (*errorGet)(void);
  s32 (*getInt)(s32 property);
  const char* (*fieldName)(s32 field);
  s32 (*update)(void);                 /* re-reads the list: 0, or 1 */
  s32 (*reserved)(void);               /* always 1, UNAVAIL */
  s32 (*count)(void);                  /* contacts, or -1 */
  s32 (*idAtIndex)(s32 index);         /* contact id, or -1 */
  vktBool (*isFieldSupported)(s32 field);
  s32 (*hasField)(s32 id, s32 field);
  s32 (*fieldValueCount)(s32 id, s32 field);
  /* Copies the text with its terminator into buffer: 0, or 1 (INSUFF when size is too small). */
  s32 (*getField)(s32 id, s32 field, char* buffer, s32 size, s32 valueIndex);
  s32 (*setField)(s32 id, s32 field, const char* text, s32 valueIndex);
  s32 (*create)(void);                 /* the new contact's id, or -1 */
  s32 (*remove)(s32 id);               /* 0, or 1 */
} vktContactsExt;

#ifdef __cplusplus
}
#endif

#endif
