/*
 * Checks push, search and removal on a singly linked list whose links are stored inside the items,
 * reading the resulting order back by walking those links.
 */
#include <gtest/gtest.h>

#include "indexengine/list.h"

namespace {

// The link stands first because the list functions get a bare address and no offset at which to
// look for it.
struct ITEM {
    void* link;
    int value;
};

std::vector<int> values(void* head) {
    std::vector<int> out;
    for (void* at = head; at; at = static_cast<ITEM*>(at)->link) out.push_back(static_cast<ITEM*>(at)->value);
    return out;
}

TEST(ListTest, PushAddsAtTheFront) {
    ITEM a{nullptr, 1}, b{nullptr, 2};
    void* head = nullptr;
    list_push(&head, &a);
    list_push(&head, &b);
    EXPECT_EQ(values(head), (std::vector<int>{2, 1}));
}

TEST(ListTest, ContainsFollowsLinksAndRejectsNull) {
    ITEM a{nullptr, 1}, b{nullptr, 2}, stranger{nullptr, 3};
    void* head = nullptr;
    // Null also ends the chain, so a search for it must not match the terminator.
    EXPECT_EQ(list_contains(head, nullptr), 0);
    list_push(&head, &a);
    list_push(&head, &b);
    EXPECT_EQ(list_contains(head, &a), 1);
    EXPECT_EQ(list_contains(head, &b), 1);
    EXPECT_EQ(list_contains(head, &stranger), 0);
    EXPECT_EQ(list_contains(head, nullptr), 0);
}

TEST(ListTest, RemoveFromEveryPlace) {
    struct Case {
        int remove;
        std::vector<int> left;
        int result;
    } cases[] = {{3, {2, 1}, 1}, {2, {3, 1}, 1}, {1, {3, 2}, 1}, {4, {3, 2, 1}, 0}};
    for (const Case& c : cases) {
        ITEM items[4] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {nullptr, 4}};
        void* head = nullptr;
        for (int i = 0; i < 3; ++i) list_push(&head, &items[i]);
        ITEM* target = &items[c.remove - 1];
        // Item 4 is never pushed, but its link points into the list. The failed removal must leave
        // that link and the order 3, 2, 1 as they were.
        target->link = c.remove == 4 ? &items[0] : target->link;
        void* before = target->link;
        EXPECT_EQ(list_remove(&head, target), c.result) << c.remove;
        EXPECT_EQ(values(head), c.left) << c.remove;
        if (c.result == 1) EXPECT_EQ(target->link, nullptr);
        else EXPECT_EQ(target->link, before);
    }
}

}  // namespace
