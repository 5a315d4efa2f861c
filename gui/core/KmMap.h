#pragma once

#include "gui/core/KmMemPool.h"
#include "gui/core/KmString.h"

#include <functional>
#include <new>

// An ordered map: a red-black tree whose nodes come from the memory pool.
//
// Which container where. The library throws no exceptions, so a container can report running
// out of memory only through its own interface:
// - Where the failure must be reported to the caller (an operation that returns false or
//   null for it, a table whose loss would go unnoticed), use KmMap or one of the library's
//   value types (KmString, KmByteArray, KmStringList): their writers say when memory ran out
//   and leave the value as it was.
// - Where running out of memory may end the process (growth that no caller could handle:
//   child lists, connection lists, retired blocks, tracked-pointer slots), a standard
//   container with KmPoolAllocator serves; its allocator aborts when even the general heap
//   has nothing left.
// A standard container with the default allocator reports running out of memory by
// throwing, which library code cannot catch; it does not belong in the library.
//
// Keys are ordered by `Less` (by default `<`, which for KmString compares code units as
// unsigned numbers). Nodes never move, so pointers to values stay valid until their entry is
// removed. Copies are deep. Running out of memory never throws: insert returns null and the
// map is unchanged. Not thread-safe.
template <class Key, class Value, class Less = std::less<Key>>
class KmMap {
    enum Color { Red = 0, Black = 1 };
    struct Node {
        Node* left;
        Node* right;
        Node* parent;
        int color;
        Key key;
        Value value;
        // A new node starts red: that leaves the black count of every path as it was, so only the
        // rules on a red root or two reds in a row can break.
        Node(const Key& k, const Value& v) : left(nullptr), right(nullptr), parent(nullptr), color(Red), key(k), value(v) {}
    };

public:
    // The entry an iterator points at.
    struct Entry {
        const Key& key;
        Value& value;
    };

    // Holds just the node. A null node is the end position, which must be neither dereferenced nor
    // advanced.
    class Iterator {
    public:
        Iterator() = default;
        const Key& key() const { return m_node->key; }
        Value& value() const { return m_node->value; }
        Entry operator*() const { return Entry{m_node->key, m_node->value}; }
        Iterator& operator++()
        {
            m_node = successor(m_node);
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
        bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

    private:
        friend class KmMap;
        explicit Iterator(Node* node) : m_node(node) {}
        Node* m_node = nullptr;
    };

    KmMap() = default;
    KmMap(const KmMap& other) { copyFrom(other); }
    KmMap(KmMap&& other) noexcept : m_root(other.m_root), m_count(other.m_count)
    {
        // The source gives up its root, or both destructors would free the same nodes.
        other.m_root = nullptr;
        other.m_count = 0;
    }
    ~KmMap() { clear(); }
    KmMap& operator=(const KmMap& other)
    {
        if (this != &other) {
            // The old entries go before the copy is made, so a copy that runs out of memory leaves
            // this map empty.
            clear();
            copyFrom(other);
        }
        return *this;
    }
    KmMap& operator=(KmMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_root = other.m_root;
            m_count = other.m_count;
            other.m_root = nullptr;
            other.m_count = 0;
        }
        return *this;
    }

    int count() const { return m_count; }
    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    Value* find(const Key& key) { return valueOf(findNode(key)); }
    const Value* find(const Key& key) const { return valueOf(findNode(key)); }
    bool contains(const Key& key) const { return findNode(key) != nullptr; }
    // Returns a copy. A missing key and a stored value equal to the fallback look the same here;
    // find() tells them apart.
    Value value(const Key& key, const Value& fallback = Value()) const
    {
        const Node* node = findNode(key);
        return node ? node->value : fallback;
    }

    // Stores `value` under `key`, replacing an existing value. The stored value, or null when
    // memory ran out.
    Value* insert(const Key& key, const Value& value)
    {
        Node* parent = nullptr;
        Node* node = m_root;
        // Remembers the side of the last step down, which is where the new node will hang under
        // `parent`.
        bool left = false;
        while (node) {
            parent = node;
            if (m_less(key, node->key)) {
                node = node->left;
                left = true;
            } else if (m_less(node->key, key)) {
                node = node->right;
                left = false;
            } else {
                // The node and its key stay, so pointers handed out earlier for this key now see
                // the new value.
                node->value = value;
                return &node->value;
            }
        }
        void* memory = mp_alloc(sizeof(Node));
        if (!memory)
            return nullptr;
        Node* fresh = new (memory) Node(key, value);
        fresh->parent = parent;
        if (!parent)
            m_root = fresh;
        else if (left)
            parent->left = fresh;
        else
            parent->right = fresh;
        ++m_count;
        insertFixup(fresh);
        return &fresh->value;
    }

    // The value under `key`, inserted default-constructed when missing; null when memory ran
    // out.
    Value* findOrInsert(const Key& key)
    {
        if (Node* node = findNode(key))
            return &node->value;
        return insert(key, Value());
    }

    // True when an entry was removed.
    bool remove(const Key& key)
    {
        Node* node = findNode(key);
        if (!node)
            return false;
        eraseNode(node);
        return true;
    }

    // Removes the entry at `at` and returns the iterator to the next one.
    Iterator erase(Iterator at)
    {
        if (!at.m_node)
            return at;
        // The successor is looked up before the node is freed. It remains the right one
        // afterwards, as removal relinks nodes instead of copying a neighbour's entry.
        Node* next = successor(at.m_node);
        eraseNode(at.m_node);
        return Iterator(next);
    }

    void clear()
    {
        destroySubtree(m_root);
        m_root = nullptr;
        m_count = 0;
    }

    Iterator begin() const { return Iterator(m_root ? minimum(m_root) : nullptr); }
    Iterator end() const { return Iterator(); }
    // The first entry whose key is not less than `key`.
    Iterator lowerBound(const Key& key) const
    {
        // `best` is the smallest key so far that is not less than `key`. With 20 above 10 and 30,
        // looking for 15 records 20, goes left to 10, then right to null and returns 20; looking
        // for 35 records nothing and gives end().
        Node* best = nullptr;
        for (Node* node = m_root; node;) {
            if (m_less(node->key, key)) {
                node = node->right;
            } else {
                best = node;
                node = node->left;
            }
        }
        return Iterator(best);
    }

    // Checks the red-black rules and the parent links; for tests. -1 when broken, else the
    // black height.
    int verify() const
    {
        if (m_root && (m_root->color != Black || m_root->parent))
            return -1;
        return verifySubtree(m_root);
    }

private:
    static Value* valueOf(Node* node) { return node ? &node->value : nullptr; }
    static const Value* valueOf(const Node* node) { return node ? &node->value : nullptr; }
    static bool isBlack(const Node* node) { return !node || node->color == Black; }
    static Node* minimum(Node* node)
    {
        while (node->left)
            node = node->left;
        return node;
    }
    // The next node in key order is the leftmost of the right subtree. Without one, it is the
    // first ancestor reached from its left side; climbing past the root from the greatest key
    // gives null, which equals end().
    static Node* successor(Node* node)
    {
        if (node->right)
            return minimum(node->right);
        Node* parent = node->parent;
        while (parent && node == parent->right) {
            node = parent;
            parent = parent->parent;
        }
        return parent;
    }

    // Keys count as equal when neither is less than the other, so `Less` must be a strict
    // ordering; `==` is not used.
    Node* findNode(const Key& key) const
    {
        Node* node = m_root;
        while (node) {
            if (m_less(key, node->key))
                node = node->left;
            else if (m_less(node->key, key))
                node = node->right;
            else
                return node;
        }
        return nullptr;
    }

    // Lifts the right child, which must exist, above `x`. Its left subtree holds the keys between
    // the two and becomes the right subtree of `x`, so the order is kept. Colours are left to the
    // caller.
    void rotateLeft(Node* x)
    {
        Node* y = x->right;
        x->right = y->left;
        if (y->left)
            y->left->parent = x;
        y->parent = x->parent;
        if (!x->parent)
            m_root = y;
        else if (x == x->parent->left)
            x->parent->left = y;
        else
            x->parent->right = y;
        y->left = x;
        x->parent = y;
    }

    void rotateRight(Node* x)
    {
        Node* y = x->left;
        x->left = y->right;
        if (y->right)
            y->right->parent = x;
        y->parent = x->parent;
        if (!x->parent)
            m_root = y;
        else if (x == x->parent->right)
            x->parent->right = y;
        else
            x->parent->left = y;
        y->right = x;
        x->parent = y;
    }

    // Repairs a red `z` under a red parent, the one clash an insertion can cause below the root.
    void insertFixup(Node* z)
    {
        while (z->parent && z->parent->color == Red) {
            Node* p = z->parent;
            Node* g = p->parent; // exists: a red node is never the root
            if (p == g->left) {
                Node* uncle = g->right;
                // A red uncle allows recolouring alone: the black moves from `g` down to both its
                // children, so path counts stay equal. `g` is now red and may clash with its own
                // parent, so the loop goes on two levels higher.
                if (uncle && uncle->color == Red) {
                    p->color = Black;
                    uncle->color = Black;
                    g->color = Red;
                    z = g;
                } else {
                    // An inner grandchild is first turned into an outer one. Inserting 3, 1, 2
                    // gives z = 2 right of p = 1; rotating at 1 puts 2 above 1, ready for the
                    // rotation at 3.
                    if (z == p->right) {
                        z = p;
                        rotateLeft(z);
                        p = z->parent;
                    }
                    // Inserting 3, 2, 1 arrives here with p = 2 and g = 3: 2 turns black, 3 red,
                    // and the rotation leaves 2 above 1 and 3. The top of this part is black,
                    // which ends the loop.
                    p->color = Black;
                    g->color = Red;
                    rotateRight(g);
                }
            } else {
                // Mirror image of the branch above, with left and right exchanged.
                Node* uncle = g->left;
                if (uncle && uncle->color == Red) {
                    p->color = Black;
                    uncle->color = Black;
                    g->color = Red;
                    z = g;
                } else {
                    if (z == p->left) {
                        z = p;
                        rotateRight(z);
                        p = z->parent;
                    }
                    p->color = Black;
                    g->color = Red;
                    rotateLeft(g);
                }
            }
        }
        // Recolouring may have reddened the root. Blackening it adds one to every path alike.
        m_root->color = Black;
    }

    // Hangs `v` where `u` was. The children of `u` are not handed over, and a null `v` cannot
    // record its parent, so eraseNode() tracks that separately.
    void transplant(Node* u, Node* v)
    {
        if (!u->parent)
            m_root = v;
        else if (u == u->parent->left)
            u->parent->left = v;
        else
            u->parent->right = v;
        if (v)
            v->parent = u->parent;
    }

    // `x` is the subtree that moves into the vacated place and may be null, hence `xParent`. With
    // two children, `z` is replaced by its successor `y`, which has no left child and is thus easy
    // to unhook.
    void eraseNode(Node* z)
    {
        Node* y = z;
        int removedColor = y->color;
        Node* x = nullptr;
        Node* xParent = nullptr;
        if (!z->left) {
            x = z->right;
            xParent = z->parent;
            transplant(z, z->right);
        } else if (!z->right) {
            x = z->left;
            xParent = z->parent;
            transplant(z, z->left);
        } else {
            y = minimum(z->right);
            removedColor = y->color;
            x = y->right;
            if (y->parent == z) {
                // `y` moves up together with its right subtree, so the parent of `x` is `y`
                // itself, not the node about to be freed.
                xParent = y;
            } else {
                xParent = y->parent;
                transplant(y, y->right);
                y->right = z->right;
                y->right->parent = y;
            }
            transplant(z, y);
            y->left = z->left;
            y->left->parent = y;
            // Taking over the colour of `z` leaves its position unchanged for the rules. Only the
            // old place of `y` lost a node, so its former colour decides whether a fixup is
            // needed; losing a red one changes no black count.
            y->color = z->color;
        }
        z->~Node();
        mp_free(z);
        --m_count;
        if (removedColor == Black)
            eraseFixup(x, xParent);
    }

    // Paths through `x` are one black node short. The loop borrows a black from the sibling's side
    // or passes the shortage up; at the root it vanishes, since all paths are then equally short.
    void eraseFixup(Node* x, Node* parent)
    {
        while (x != m_root && isBlack(x)) {
            if (x == parent->left) {
                // The sibling cannot be null: its side has at least one more black node than that
                // of `x`.
                Node* w = parent->right;
                // A red sibling has black children. Rotating it above `parent` gives `x` a black
                // sibling, which the cases below require.
                if (!isBlack(w)) {
                    w->color = Black;
                    parent->color = Red;
                    rotateLeft(parent);
                    w = parent->right;
                }
                // Reddening the sibling makes its side equally short, so the shortage now belongs
                // to `parent`. If that is red, the loop stops and it is blackened at the end.
                if (isBlack(w->left) && isBlack(w->right)) {
                    w->color = Red;
                    x = parent;
                    parent = x->parent;
                } else {
                    // Only the near child is red here; the rotation moves a red node to the far
                    // side, where the last step needs it.
                    if (isBlack(w->right)) {
                        w->left->color = Black;
                        w->color = Red;
                        rotateRight(w);
                        w = parent->right;
                    }
                    w->color = parent->color;
                    parent->color = Black;
                    w->right->color = Black;
                    rotateLeft(parent);
                    // The rotation has supplied the missing black, so `x` is set to the root just
                    // to end the loop.
                    x = m_root;
                    parent = nullptr;
                }
            } else {
                // Mirror image of the case where `x` is the left child.
                Node* w = parent->left;
                if (!isBlack(w)) {
                    w->color = Black;
                    parent->color = Red;
                    rotateRight(parent);
                    w = parent->left;
                }
                if (isBlack(w->left) && isBlack(w->right)) {
                    w->color = Red;
                    x = parent;
                    parent = x->parent;
                } else {
                    if (isBlack(w->left)) {
                        w->right->color = Black;
                        w->color = Red;
                        rotateLeft(w);
                        w = parent->left;
                    }
                    w->color = parent->color;
                    parent->color = Black;
                    w->left->color = Black;
                    rotateRight(parent);
                    x = m_root;
                    parent = nullptr;
                }
            }
        }
        // A red `x` takes up the missing black by turning black.
        if (x)
            x->color = Black;
    }

    // Recurses to the right and loops to the left, so the depth of calls is bounded by the tree's
    // height. The left link is read before its node is freed.
    static void destroySubtree(Node* node)
    {
        while (node) {
            destroySubtree(node->right);
            Node* left = node->left;
            node->~Node();
            mp_free(node);
            node = left;
        }
    }

    // Clones `source` under `parent`, setting *failed when memory ran out; the caller frees a
    // partial clone.
    static Node* cloneSubtree(const Node* source, Node* parent, bool* failed)
    {
        if (!source || *failed)
            return nullptr;
        void* memory = mp_alloc(sizeof(Node));
        if (!memory) {
            *failed = true;
            return nullptr;
        }
        Node* node = new (memory) Node(source->key, source->value);
        node->color = source->color;
        node->parent = parent;
        // Both links are either null or a fully built node at any failure, so clear() can free the
        // partial tree. Copied colours make a fixup unnecessary.
        node->left = cloneSubtree(source->left, node, failed);
        node->right = cloneSubtree(source->right, node, failed);
        return node;
    }

    void copyFrom(const KmMap& other)
    {
        bool failed = false;
        m_root = cloneSubtree(other.m_root, nullptr, &failed);
        // Set before the failure test, because clear() also puts the count back to 0.
        m_count = other.m_count;
        if (failed)
            clear();
    }

    int verifySubtree(const Node* node) const
    {
        if (!node)
            return 1;
        if (node->left && (node->left->parent != node || !m_less(node->left->key, node->key)))
            return -1;
        if (node->right && (node->right->parent != node || !m_less(node->key, node->right->key)))
            return -1;
        if (node->color == Red && (!isBlack(node->left) || !isBlack(node->right)))
            return -1;
        // Both sides must have the same black height. A null link counts as 1, so an empty map
        // verifies as 1 and a single black root as 2.
        const int left = verifySubtree(node->left);
        const int right = verifySubtree(node->right);
        if (left < 0 || right < 0 || left != right)
            return -1;
        return left + (node->color == Black ? 1 : 0);
    }

    Node* m_root = nullptr;
    int m_count = 0;
    Less m_less{};
};

// The map the library keys by names: property tables, resource names, class registries.
template <class Value>
using KmStringMap = KmMap<KmString, Value>;
